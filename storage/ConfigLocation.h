#pragma once

#include <string>

// Where the configuration file lives: "config.ini" in the folder
// "ZeltoVNCManager" of the user's roaming application-data folder.
// Throws AppError when Windows cannot name that folder.
std::wstring ConfigFilePath();

// Tests point the program at a folder of their own (it then holds
// config.ini directly); an empty folder restores the real location. The
// program itself never calls this.
void SetConfigFolderForTesting(std::wstring folder);
