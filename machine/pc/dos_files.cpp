// The DOS file services: files replaced whole, failures told to the user.
#include "machine/files.h"

#include "machine/console.h"
#include "machine/core/boot.h"

static bool told(const FileReplacement *file, bool done) {
    if (done) return true;
    console_error("pixor: %s\n", file->failure);
    machine_note_failure();
    return false;
}

bool replace_begin(FileReplacement *file, const char *name, const char *mode) {
    return told(file, file_replace_begin(file, name, mode));
}

bool replace_commit(FileReplacement *file) {
    if (!told(file, file_replace_commit(file))) return false;
    console_note("%s written", file->name);
    return true;
}

void replace_abandon(FileReplacement *file) {
    file_replace_abandon(file);
}
