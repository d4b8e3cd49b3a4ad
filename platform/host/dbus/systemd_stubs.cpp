// Debian's static libdbus-1 refers to two functions of libsystemd, which has no static archive:
// its server side takes sockets handed over by systemd. A client never listens, so in a static
// program these stand in for them: no sockets were handed over, and none is one of them.
#include <cerrno>

extern "C" {

int sd_listen_fds(int) { return 0; }

int sd_is_socket(int, int, int, int) { return -ENOSYS; }

}
