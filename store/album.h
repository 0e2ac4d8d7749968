// The picture store: the picture file of each album slot and the album
// index "ALBUM.DAT". Every file lives in the current directory.
#pragma once

#include <cstdint>

// Gives entry slot the name "GBPIC<slot>.DAT" and the size; touches no file.
void set_album_entry(int16_t slot, uint16_t size);
// Replaces the file named in entry slot with the first picture_size bytes of
// outdata, rounded up to whole 16-byte tiles and at most 32000. A failure is
// reported on the console's error stream and leaves the old file.
void save_picture(int16_t slot);
// Reads entry slot's file, or "GBPIC999.DAT" as a 5760-byte picture when that
// file cannot be opened, into outdata and sets picture_size. Returns false,
// changing nothing, when neither opens. A size above 32000 reads as 32000;
// the part of the rounded size that a short file lacks reads as zero. A name
// that is not a plain file name of the current directory, or that names
// anything but a regular file, counts as a file that cannot be opened.
bool load_picture(int16_t slot);
// Replaces "ALBUM.DAT" with the whole table, count 40. A failure is reported
// on the console's error stream and leaves the old file.
void save_album();
// Reads "ALBUM.DAT" into the table; false, table unchanged, when it cannot
// be opened. At most 40 entries are read whatever the count says, none for
// a negative count; an entry cut short by the end of the file and all after
// it keep what they held.
bool load_album();
