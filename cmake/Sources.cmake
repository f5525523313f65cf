# Portable files include no Windows header: they are compiled into the
# program and, natively, into the sanitizer-checked unit tests and fuzzers.
set(ZELTO_PORTABLE_SOURCES
  common/AppError.cpp
  common/Utf.cpp
  storage/CaseFold.cpp
  storage/EncryptedValue.cpp
  storage/HexCodec.cpp
  storage/IniDocument.cpp
  storage/Rijndael.cpp
  storage/SessionSettings.cpp
  storage/TextFileCodec.cpp
  storage/ValueEncoding.cpp
)

# Win32 code: files, data protection, code pages, windows.
set(ZELTO_WIN32_SOURCES
  storage/AnsiCodePage.cpp
  storage/ConfigFile.cpp
  storage/ConfigLocation.cpp
  storage/DataProtection.cpp
  storage/Settingsmanager.cpp
)
