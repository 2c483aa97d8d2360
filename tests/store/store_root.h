#pragma once
// Every store test runs under one throw-away device root (NVR_ROOT is read
// once per process) and names its own database in it.

#include <string>

// Sets NVR_ROOT to a fresh folder on first call; the folder is removed at exit.
const std::string &store_test_root();
// A database device path unique to the running test, with no file behind it.
std::string fresh_db(const char *tag = "");
// Closes the process's connection to db and removes its files.
void drop_db(const char *db);
