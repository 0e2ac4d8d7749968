#include "app/run.h"

#include "app/state.h"
#include "link/handlers.h"
#include "link/receive.h"
#include "machine/console.h"

void run_reception() {
    stop_flag = 0;
    stream_length = 0;
    picture_size = 0;
    set_link_idle();
    sample_count = 0;
    bit_clock = 0;
    install_link_handlers();
    receive_picture(live_view);
    remove_link_handlers();
}

int run_pixor() {
    if (!allocate_buffers()) {
        release_buffers();
        return 1;
    }
    set_link_idle();
    console_printf("Waiting for the Game Boy to print (space bar ends the reception)\n");
    run_reception();
    console_printf("Received %u bytes: a picture of %d bytes, %d tile rows (%d screens)\n",
                   unsigned(stream_length), int(picture_size), picture_size / TILE_ROW_BYTES,
                   picture_size / SCREEN_PICTURE_BYTES);
    console_printf("Thanks for using PIXOR V%s\n", "1.3");
    release_buffers();
    return 0;
}
