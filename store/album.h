// SPDX-License-Identifier: GPL-3.0-or-later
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

// Another program may change the album while this one runs. Each change is
// made under the album's lock, and changes only its own entries: the table
// is brought up to date first, so that nothing the other wrote is lost.

// True when "ALBUM.DAT" changed on disk (its size, times or place) since this
// program last read or wrote it.
bool album_changed_on_disk();
// Brings the table up to date with "ALBUM.DAT": each entry that changed
// there since this program last read or wrote the file takes its value
// from the file; the others keep what the table holds. A file that cannot
// be read leaves the table as it is.
void refresh_album();
// A slot's new picture is staged under its file's name with this extension
// while the album still names the old one (pixor-album's import and capture).
inline constexpr char STAGING_EXTENSION[] = ".NEW";
// Removes what a writer killed while it changed the album left: the hidden
// temporary files of "ALBUM.DAT", of the picture files and of the staged
// pictures, and a staged picture that the album (in the table or on disk,
// brought up to date first) does not name. Only under the album's lock.
void remove_album_leftovers();
// Begins a change: takes the album's lock (waiting up to 10 s while another
// program changes the album), refreshes the table and removes what a
// killed writer left. False, with the one line on the error stream and
// nothing changed, while another program holds the lock. Where no lock can
// be had at all (lock_file), the change goes on without one.
bool lock_album();
// Ends the change begun with lock_album.
void unlock_album();
