#pragma once
// Translation tables of the interface languages: the names the device shows
// for numbered things (log types, parameters). One readable file per
// language, device path "/opt/app/trans/<language>.txt", one "number=text"
// per line; blank lines and lines starting with '#' are skipped.
//
// One table is open per process at a time.

#define TRANS_DIR "/opt/app/trans"

// Opens the table of language ("en", "de", "en-US", ...). A language with a
// region falls back to its base language, an unknown one to English. A
// language that is no plain word ("", ".", or containing '/', '\' or "..")
// is refused: it would name a file outside the folder; a link among the
// files is followed only while it ends inside the folder. 0, or -1 when no
// table could be opened (every lookup then gives "").
int trans_init(const char *language);

// The name of number, cut to size - 1 characters: 0, or -1 (text "") when
// no table is open or the number is not in it.
int trans_get_value(int number, char *text, int size);

// Closes the table.
void trans_deinit();
