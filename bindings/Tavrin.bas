Attribute VB_Name = "Tavrin"
' Tavrin.dll for VBA (Office) and VB6: import this module.
' 32-bit Office and VB6 need the win32 Tavrin.dll, 64-bit Office the win64
' one. Office looks for the DLL beside the Office program, not beside the
' document. Either give the full path in Lib, or load the DLL by its full
' path before the first call, which makes every Lib "Tavrin.dll" bind to
' it (Windows gives a loaded DLL to the next load of its name):
'     Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" _
'         (ByVal path As LongPtr) As LongPtr
'     LoadLibraryW StrPtr(ThisWorkbook.Path & "\Tavrin.dll")
' ChDir to the DLL's folder works only on the current drive: on another
' drive, ChDrive to it first.
' The first call waits for the scan that loading the DLL started, at least
' 13.5 s, and VBA and VB6 have no worker thread: tell the user first.
Option Explicit

#If VBA7 Then
    ' Office 2010 and later; PtrSafe is required in 64-bit Office.
    Public Declare PtrSafe Function FindComDevice Lib "Tavrin.dll" _
        (ByVal name As String, ByVal index As Long) As Long
    Public Declare PtrSafe Function Init Lib "Tavrin.dll" () As Long
#Else
    ' VB6 and Office before 2010.
    Public Declare Function FindComDevice Lib "Tavrin.dll" _
        (ByVal name As String, ByVal index As Long) As Long
    Public Declare Function Init Lib "Tavrin.dll" () As Long
#End If

' The COM port number of the first device whose identity contains
' identity, or 0.
Public Function FindPort(ByVal identity As String) As Long
    FindPort = FindComDevice(identity, 0)
End Function
