{ Tavrin.dll for Delphi and Free Pascal: add this unit to your uses clause.
  A Win32 (i386-win32) program needs the win32 Tavrin.dll, a Win64
  (x86_64-win64) program the win64 one. The first call waits for the scan
  that loading the DLL started, at least 13.5 s: call it from a thread in a
  GUI program. }
unit Tavrin;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

const
  {$IFDEF MSWINDOWS}
  TavrinLibrary = 'Tavrin.dll';
  {$ELSE}
  { Elsewhere only for checking this unit against a stand-in library. }
  TavrinLibrary = 'tavrin';
  {$ENDIF}

{ The port (1 to 9) after the Index-th occurrence of Name in the device
  list, or 0. LongInt: 32-bit in every compiler and mode. PAnsiChar: 8-bit
  text, not PChar, which is PWideChar since Delphi 2009. }
function FindComDevice(Name: PAnsiChar; Index: LongInt): LongInt; stdcall;
  external TavrinLibrary name 'FindComDevice';
{ Runs a scan in the calling thread: 0 when it scanned, 1 when any process
  had called Init of the same DLL file before. }
function Init: LongInt; stdcall; external TavrinLibrary name 'Init';

{ The COM port number of the Index-th occurrence of Identity, or 0. }
function FindPort(const Identity: AnsiString; Index: LongInt = 0): LongInt;

implementation

function FindPort(const Identity: AnsiString; Index: LongInt): LongInt;
begin
  Result := FindComDevice(PAnsiChar(Identity), Index);
end;

end.
