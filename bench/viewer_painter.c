/* A full-screen changing picture for the viewer benchmark: repaints the whole
 * root window of $DISPLAY RATE times a second with one XPutImage, scrolling a
 * picture to the left by a few pixels each time, so every part of the screen
 * changes in every frame. The upper half looks like a photograph (smooth
 * colour waves with fine grain), the lower half like a desktop (flat panels,
 * rules and dense text-like glyphs), so that the encodings meet both kinds
 * of content.
 *
 *   viewer_painter [RATE] [SECONDS]     RATE frames/s (default 30); SECONDS
 *                                       0 or absent: until killed
 *   viewer_painter --once               one frame, then exit
 *
 * Built at benchmark time: cc -O2 -o viewer_painter viewer_painter.c -lX11 -lm
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kPeriod = 512, kStep = 8 };

static volatile sig_atomic_t stopping = 0;

static void on_signal(int number) {
    (void)number;
    stopping = 1;
}

static uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

static uint32_t pixel(int r, int g, int b) {
    if (r < 0) r = 0;
    if (r > 255) r = 255;
    if (g < 0) g = 0;
    if (g > 255) g = 255;
    if (b < 0) b = 0;
    if (b > 255) b = 255;
    return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

/* The picture repeats every kPeriod columns, so that scrolling it is seamless. */
static uint32_t picture_at(int x, int y, int height) {
    const double tau = 6.283185307179586;
    const int wrapped = x % kPeriod;
    if (y < height / 2) {
        const double u = (double)wrapped / kPeriod, v = (double)y / height;
        const int grain = (int)(hash((uint32_t)(wrapped * 7919 + y * 104729)) % 13) - 6;
        return pixel((int)(128 + 90 * sin(tau * (2 * u + v)) + grain),
                     (int)(128 + 90 * sin(tau * (u - 3 * v) + 1.0) + grain),
                     (int)(60 + 300 * v + 40 * cos(tau * 3 * u)) + grain);
    }
    const int panel = wrapped / 128;
    static const uint32_t panels[4] = {0xf0f0f0, 0xdde6f5, 0xffffff, 0xe8e8d8};
    const int row = y - height / 2;
    if (row % 24 == 0) return 0x808080;                      /* rules between lines of text */
    if (wrapped % 128 < 2) return 0x404060;                  /* panel borders */
    const int cell_x = wrapped / 7, cell_y = row / 12, in_x = wrapped % 7, in_y = row % 12;
    if (in_x < 6 && in_y >= 2 && in_y < 11 && (hash((uint32_t)(cell_x * 31 + cell_y * 1009)) % 5) != 0) {
        /* a glyph: a few strokes chosen by the cell */
        const uint32_t shape = hash((uint32_t)(cell_x * 131 + cell_y * 7 + 3));
        const int bit = (in_y - 2) * 6 + in_x;
        if ((shape >> (bit % 32)) & 1) return (cell_y % 5 == 0) ? 0x1030a0 : 0x101010;
    }
    return panels[panel];
}

int main(int argc, char** argv) {
    const int once = argc > 1 && strcmp(argv[1], "--once") == 0;
    const double rate = (!once && argc > 1) ? atof(argv[1]) : 30.0;
    const double seconds = (!once && argc > 2) ? atof(argv[2]) : 0.0;
    if (rate <= 0) {
        fprintf(stderr, "viewer_painter: RATE must be positive\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "viewer_painter: cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    if (DefaultDepth(display, screen) != 24) {
        fprintf(stderr, "viewer_painter: needs a 24-bit display\n");
        return 1;
    }
    /* One wide image holds the picture and one extra period: frame k shows
     * the columns from (k * kStep) % kPeriod on. */
    const int image_width = width + kPeriod;
    uint32_t* pixels = malloc((size_t)image_width * (size_t)height * sizeof *pixels);
    if (!pixels) return 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image_width; ++x) pixels[(size_t)y * image_width + x] = picture_at(x, y, height);
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, (char*)pixels, (unsigned)image_width,
                                 (unsigned)height, 32, image_width * 4);
    if (!image) return 1;
    GC gc = XCreateGC(display, root, 0, NULL);

    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    struct timespec start, next;
    clock_gettime(CLOCK_MONOTONIC, &start);
    next = start;
    const long interval_ns = (long)(1e9 / rate);
    long frames = 0;
    for (int offset = 0; !stopping; offset = (offset + kStep) % kPeriod) {
        XPutImage(display, root, gc, image, offset, 0, 0, 0, (unsigned)width, (unsigned)height);
        XSync(display, False);
        ++frames;
        if (once) break;
        next.tv_nsec += interval_ns;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        if (seconds > 0 && (double)(next.tv_sec - start.tv_sec) + (next.tv_nsec - start.tv_nsec) / 1e9 > seconds) break;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec)) {
            next = now; /* behind: do not try to catch up with a burst */
        } else {
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        }
    }
    fprintf(stderr, "viewer_painter: %ld frames of %dx%d\n", frames, width, height);
    XFreeGC(display, gc);
    XDestroyImage(image); /* frees pixels too */
    XCloseDisplay(display);
    return 0;
}
