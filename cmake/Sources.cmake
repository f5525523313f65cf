# Portable files include no Windows header: they are compiled into the
# program and, natively, into the sanitizer-checked unit tests and fuzzers.
set(ZELTO_PORTABLE_SOURCES
  ui/TabStripLayout.cpp
  app/ManagerKeys.cpp
  app/TabSwitch.cpp
  app/CommandLine.cpp
  app/ShortcutName.cpp
  common/AppError.cpp
  common/ServerAddress.cpp
  common/Utf.cpp
  dashboard/CardRefresh.cpp
  dashboard/SessionEditorFields.cpp
  dashboard/SessionFilter.cpp
  dashboard/CardLayout.cpp
  dashboard/WallLayout.cpp
  reach/AliveStatus.cpp
  reach/Greeting.cpp
  reach/KeptGreetings.cpp
  reach/PollThread.cpp
  storage/CaseFold.cpp
  storage/EncryptedValue.cpp
  storage/HexCodec.cpp
  storage/IniDocument.cpp
  storage/Rijndael.cpp
  storage/SessionMerge.cpp
  storage/SessionSettings.cpp
  storage/TextFileCodec.cpp
  storage/ValueEncoding.cpp
  ui/AlignLayout.cpp
  ui/FlowLayout.cpp
  ui/Palette.cpp
  ui/ScrollBarLayout.cpp
  ui/TextFit.cpp
  ui/TitleBarLayout.cpp
  viewer/FitGeometry.cpp
  viewer/ViewerCommandLine.cpp
)

# Reading the sessions other programs keep: portable parsers that take a
# file's text and give value types, with the mapping onto our settings. They
# use the RFB core's DES for the VNC password files hold.
set(ZELTO_IMPORT_SOURCES
  import/CsvParser.cpp
  import/ExportFileName.cpp
  import/ExportWriters.cpp
  import/ImportFile.cpp
  import/ImportPlan.cpp
  import/ImportText.cpp
  import/ImportedSession.cpp
  import/KeyValueLines.cpp
  import/PlainListParser.cpp
  import/RemminaParser.cpp
  import/SessionAddress.cpp
  import/SessionMapping.cpp
  import/VncFileParser.cpp
  import/VncPassword.cpp
)

# Win32 code both programs link: the window thunk and the error display.
set(ZELTO_COMMON_WIN32_SOURCES
  common/AtomicFile.cpp
  common/ErrorDisplay.cpp
  common/ProgramPath.cpp
  common/WindowBase.cpp
)

# Win32 code: files, data protection, code pages, windows.
set(ZELTO_WIN32_SOURCES
  dashboard/uAddCard.cpp
  reach/AliveWalk.cpp
  reach/UdpPoll.cpp
  reach/WinSock.cpp
  storage/AnsiCodePage.cpp
  storage/BackgroundFileWriter.cpp
  storage/ConfigFile.cpp
  storage/ConfigFolderWatch.cpp
  storage/ConfigLocation.cpp
  storage/DataProtection.cpp
  storage/DlgPasswordBox.cpp
  storage/Settingsmanager.cpp
  storage/StateFile.cpp
  ui/Application.cpp
  ui/AreaToolTip.cpp
  ui/Artwork.cpp
  ui/ArtworkCache.cpp
  ui/ArtworkCanvas.cpp
  ui/Dpi.cpp
  ui/Control.cpp
  ui/DrawnScrollBar.cpp
  ui/FontCache.cpp
  ui/Form.cpp
  ui/FormTheme.cpp
  ui/GdiPaint.cpp
  ui/GdiPlus.cpp
  ui/Handles.cpp
  ui/KeyboardHook.cpp
  ui/PageControl.cpp
  ui/PaintHelpers.cpp
  ui/PopupMenu.cpp
  ui/StyleManager.cpp
  ui/TitleBar.cpp
  ui/WindowBase.cpp
  viewer/EmbeddedWindow.cpp
  viewer/SizeChangedThread.cpp
  viewer/Tabsheet.cpp
  viewer/Tabsheetlist.cpp
  viewer/Topbarpanel.cpp
  viewer/PendingViewers.cpp
  viewer/ViewerLaunch.cpp
  viewer/WineFrameMirror.cpp
)

# The program's windows: the main window and the dashboard, built on the
# above into the program and its window tests.
set(ZELTO_APP_SOURCES
  app/MainFormEditing.cpp
  app/MainFormFileChanges.cpp
  app/MainFormImport.cpp
  app/MainFormExport.cpp
  app/ExportDialog.cpp
  app/SessionExport.cpp
  app/MainFormKeyboard.cpp
  app/MainFormWall.cpp
  app/MainFormOpening.cpp
  app/SingleInstance.cpp
  app/MainFormLinks.cpp
  app/DesktopShortcut.cpp
  app/VncLinkHandler.cpp
  app/SidePanel.cpp
  app/WallPage.cpp
  app/uMainForm.cpp
  dashboard/CardPainter.cpp
  dashboard/Cardlist.cpp
  dashboard/DashboardAccessible.cpp
  dashboard/DashboardAccessibleItems.cpp
  dashboard/DashboardPage.cpp
  dashboard/DashboardView.cpp
  dashboard/DroppedFiles.cpp
  dashboard/NoticeBands.cpp
  dashboard/PreviewPanel.cpp
  dashboard/uFrmCard.cpp
  dashboard/uImportPreview.cpp
)

# The RFB protocol core of the viewer: portable, but only the viewer links it
# (with zlib), so it stays out of the manager's sources.
set(ZELTO_RFB_SOURCES
  rfb/ClientMessages.cpp
  rfb/ClientSession.cpp
  rfb/CopyRectDecoder.cpp
  rfb/Decoder.cpp
  rfb/Des.cpp
  rfb/DesktopResize.cpp
  rfb/Encodings.cpp
  rfb/ExtendedClipboard.cpp
  rfb/Handshake.cpp
  rfb/VeNCrypt.cpp
  rfb/HextileDecoder.cpp
  rfb/JpegHeader.cpp
  rfb/PixelBuffer.cpp
  rfb/PseudoEncodings.cpp
  rfb/RawDecoder.cpp
  rfb/RreDecoder.cpp
  rfb/TightDecoder.cpp
  rfb/UpdateFlow.cpp
  rfb/ZlibDecoder.cpp
  rfb/ZlibStream.cpp
  rfb/ZrleDecoder.cpp
  rfb/Zywrle.cpp
)

# Our viewer, vncviewer.exe: the portable parts (command line, key tables,
# picture geometry, clipboard text, snapshot names, connection notices),
# natively tested, and the Win32 program around them.
set(ZELTO_VIEWER_PORTABLE_SOURCES
  vncviewer/ClipboardText.cpp
  vncviewer/CertificateTrust.cpp
  vncviewer/ConnectionNotice.cpp
  vncviewer/EncodingChoice.cpp
  vncviewer/KeyMapping.cpp
  vncviewer/PictureScaler.cpp
  vncviewer/SnapshotName.cpp
  vncviewer/ViewGeometry.cpp
  vncviewer/ViewerOptions.cpp
)
set(ZELTO_VIEWER_WIN32_SOURCES
  vncviewer/Connection.cpp
  vncviewer/TlsStream.cpp
  vncviewer/CertificateCheck.cpp
  vncviewer/CertificateDialog.cpp
  vncviewer/DialogControls.cpp
  vncviewer/TrustFile.cpp
  vncviewer/Framebuffer.cpp
  vncviewer/PasswordPrompt.cpp
  vncviewer/RemoteCursor.cpp
  vncviewer/SettingsDialog.cpp
  vncviewer/ViewerClipboard.cpp
  vncviewer/ViewerHosting.cpp
  vncviewer/ViewerInput.cpp
  vncviewer/ViewerRendering.cpp
  vncviewer/ViewerSnapshot.cpp
  vncviewer/ViewerWindow.cpp
  vncviewer/WicImaging.cpp
  vncviewer/WineFrame.cpp
  vncviewer/main.cpp
)
