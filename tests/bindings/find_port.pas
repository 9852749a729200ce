{ Uses bindings/Tavrin.pas as a program would; prints what the library
  answered. }
program find_port;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

uses
  Tavrin;

begin
  WriteLn('port ', FindPort('*ABC123'));
  WriteLn('index 1 ', FindComDevice('ABC123', 1));
  WriteLn('init ', Init);
end.
