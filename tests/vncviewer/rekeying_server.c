/* An RFB 3.8 server for one viewer on 127.0.0.1 that speaks VeNCrypt
 * X509None and, in the middle of the session, changes its TLS keys: in
 * TLS 1.3 a KeyUpdate that asks the viewer to update its own keys too, in
 * TLS 1.2 a hello request (a renegotiation the viewer may take up or
 * decline). Its 320x240 desktop is red, then green right after the change,
 * then blue once the viewer has answered or 5 s passed. Python's ssl
 * module cannot send a KeyUpdate, hence C.
 *
 * Usage: rekeying_server PORT CERT KEY 1.3|1.2
 * Prints one line per step to stdout ("listening", "tls TLSv1.3",
 * "keys changed", "viewer sent KeyUpdate", "viewer renegotiated", "read N bytes
 * after the change", "blue sent", "end: ..."). Every wait has a limit: it
 * ends by itself within about 40 s. */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum { WIDTH = 320, HEIGHT = 240 };

static int viewer_key_updates = 0;
static int viewer_hellos = 0;

static void say(const char *text) {
    printf("%s\n", text);
    fflush(stdout);
}

static void fail(const char *text) {
    printf("end: %s\n", text);
    ERR_print_errors_fp(stdout);
    fflush(stdout);
    exit(1);
}

/* Counts the viewer's key updates and hellos. */
static void on_message(int write_p, int version, int content_type, const void *buf, size_t len, SSL *ssl, void *arg) {
    (void)version;
    (void)ssl;
    (void)arg;
    if (write_p || content_type != SSL3_RT_HANDSHAKE || len < 1) return;
    const unsigned char type = ((const unsigned char *)buf)[0];
    if (type == SSL3_MT_KEY_UPDATE) viewer_key_updates++;
    if (type == SSL3_MT_CLIENT_HELLO) viewer_hellos++;
}

static void set_timeout(int fd, int ms) {
    struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

static void read_plain(int fd, void *out, size_t size) {
    unsigned char *bytes = out;
    while (size > 0) {
        const ssize_t n = recv(fd, bytes, size, 0);
        if (n <= 0) fail("the viewer left during the handshake");
        bytes += n;
        size -= (size_t)n;
    }
}

static void write_plain(int fd, const void *data, size_t size) {
    if (send(fd, data, size, 0) != (ssize_t)size) fail("cannot send");
}

static void write_tls(SSL *ssl, const void *data, size_t size) {
    if (SSL_write(ssl, data, (int)size) != (int)size) fail("cannot send inside TLS");
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Reads what the viewer sends for `seconds` (or until `until` says enough);
 * returns the bytes read, -1 when the connection ended. */
static long drain(SSL *ssl, double seconds, int (*until)(void)) {
    unsigned char buffer[4096];
    long total = 0;
    const double end = now() + seconds;
    while (now() < end && !(until && until())) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n > 0) {
            total += n;
            continue;
        }
        const int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;  /* the read's time-out */
        if (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return -1;
    }
    return total;
}

static int answered(void) { return viewer_key_updates > 0 || viewer_hellos > 0; }

static void send_colour(SSL *ssl, unsigned char b, unsigned char g, unsigned char r) {
    static unsigned char message[4 + 12 + WIDTH * HEIGHT * 4];
    unsigned char *p = message;
    *p++ = 0; *p++ = 0; *p++ = 0; *p++ = 1;              /* FramebufferUpdate, one rectangle */
    *p++ = 0; *p++ = 0; *p++ = 0; *p++ = 0;              /* x, y */
    *p++ = WIDTH >> 8; *p++ = WIDTH & 255; *p++ = HEIGHT >> 8; *p++ = HEIGHT & 255;
    *p++ = 0; *p++ = 0; *p++ = 0; *p++ = 0;              /* Raw */
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        *p++ = b; *p++ = g; *p++ = r; *p++ = 0;
    }
    write_tls(ssl, message, sizeof message);
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: rekeying_server PORT CERT KEY 1.3|1.2\n");
        return 2;
    }
    const int tls13 = strcmp(argv[4], "1.3") == 0;
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, tls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context, tls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_file(context, argv[2], SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, argv[3], SSL_FILETYPE_PEM) != 1) {
        fail("cannot read the certificate");
    }
    SSL_CTX_set_msg_callback(context, on_message);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)atoi(argv[1]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (struct sockaddr *)&address, sizeof address) != 0 || listen(listener, 1) != 0) fail("cannot listen");
    set_timeout(listener, 30000);
    say("listening");
    const int fd = accept(listener, NULL, NULL);
    if (fd < 0) fail("no viewer came");
    set_timeout(fd, 10000);

    unsigned char version[12], one, two[2], four[4];
    write_plain(fd, "RFB 003.008\n", 12);
    read_plain(fd, version, 12);
    write_plain(fd, "\x01\x13", 2);                       /* one security type: VeNCrypt */
    read_plain(fd, &one, 1);
    write_plain(fd, "\x00\x02", 2);                       /* VeNCrypt 0.2 */
    read_plain(fd, two, 2);
    write_plain(fd, "\x00\x01\x00\x00\x01\x04", 6);       /* accepted; one sub-type: X509None (260) */
    read_plain(fd, four, 4);
    write_plain(fd, "\x01", 1);

    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) fail("the TLS handshake failed");
    printf("tls %s\n", SSL_get_version(ssl));
    fflush(stdout);
    write_tls(ssl, "\0\0\0\0", 4);                        /* SecurityResult: OK */
    unsigned char shared;
    if (SSL_read(ssl, &shared, 1) != 1) fail("no ClientInit");
    static const unsigned char init[] = {WIDTH >> 8, WIDTH & 255, HEIGHT >> 8, HEIGHT & 255,
                                         32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0,
                                         0, 0, 0, 6, 'r', 'e', 'k', 'e', 'y', 's'};
    write_tls(ssl, init, sizeof init);

    set_timeout(fd, 200);
    if (drain(ssl, 1.0, NULL) < 0) fail("the viewer left");
    send_colour(ssl, 0, 0, 255);                          /* red */
    if (drain(ssl, 1.5, NULL) < 0) fail("the viewer left");

    if (tls13) {
        if (SSL_key_update(ssl, SSL_KEY_UPDATE_REQUESTED) != 1) fail("cannot update the keys");
    } else {
        if (SSL_renegotiate(ssl) != 1) fail("cannot renegotiate");
    }
    if (SSL_do_handshake(ssl) != 1 && tls13) fail("cannot send the KeyUpdate");
    say("keys changed");
    viewer_key_updates = viewer_hellos = 0;               /* count only the answers to the change */
    send_colour(ssl, 0, 255, 0);                          /* green, right behind the change */
    const long before = drain(ssl, 5.0, answered);
    if (before < 0) fail("the connection ended after the keys changed");
    if (viewer_key_updates > 0) say("viewer sent KeyUpdate");
    if (viewer_hellos > 0) say("viewer renegotiated");
    send_colour(ssl, 255, 0, 0);                          /* blue */
    say("blue sent");
    const long after = drain(ssl, 3.0, NULL);
    if (after < 0) fail("the connection ended after blue");
    printf("read %ld bytes after the change\n", before + after);
    fflush(stdout);
    /* Stay until the viewer closes or 20 s passed, so its snapshot finds us. */
    drain(ssl, 20.0, NULL);
    say("end: viewer gone or time up");
    SSL_free(ssl);
    close(fd);
    close(listener);
    SSL_CTX_free(context);
    return 0;
}
