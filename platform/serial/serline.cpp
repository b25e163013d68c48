// Serial lines over ttys and ptys, unix and TCP stream sockets (connecting or waiting for a
// peer), ends made in this process, and the memory cable.
#include "platform/serial/serline.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

// What differs between a device, a socket and an in-process end.
struct SerLineKind {
    // Returns the number of bytes, 0 when none are there now, and -1 when the other side is gone
    // for good. The SerLine_ functions call these entries without a null test, so each kind must
    // fill in all of them.
    int (*Read)(SerLine* line, uint8_t* out, size_t max);
    // Returns how many bytes were taken, which may be fewer than size; 0 asks the caller to try
    // again later, -1 is a failed line.
    int (*Write)(SerLine* line, const uint8_t* data, size_t size);
    int (*Apply)(SerLine* line, const SerSettings& settings);
    void (*SetControl)(SerLine* line, bool dtr, bool rts);
    uint32_t (*Status)(SerLine* line);
    void (*Purge)(SerLine* line, bool input, bool output);
    size_t (*Pending)(SerLine* line);
    // Releases what the line holds; SerLine_Close deletes the line itself.
    void (*Close)(SerLine* line);
    // A descriptor to poll for input, or -1 when polling would not help, because it would tell
    // nothing or be ready without end. The caller must then look at the line from time to time.
    int (*WaitFd)(SerLine* line);
};

// One record serves the different kinds, and the kind decides which fields count: fd for devices
// and sockets, listenFd as well for waiting lines, ops and user for in-process ends.
struct SerLine {
    const SerLineKind* kind = nullptr;
    int fd = -1;
    bool modemLines = false; // a real port: its status lines can be read and set
    bool failed = false;     // the other side is gone for good
    SerSettings settings;
    const SerEndOps* ops = nullptr; // in-process ends
    void* user = nullptr;
    int listenFd = -1;    // a line waiting for peers; fd is the peer (-1: none now)
    std::string unixPath; // the socket file a listening line made (removed at close)
    std::string name;     // what the other side opens (SerLine_Name)
};

namespace {

// What a line without real status wires shows while somebody is at the other side. RING is left
// out, as nothing rings there.
constexpr uint32_t kAllUp = SerLine_CTS | SerLine_DSR | SerLine_CD;

// ---- devices: ttys and ptys ----

speed_t SpeedOf(uint32_t baud) {
    struct Pair {
        uint32_t baud;
        speed_t speed;
    };
    static constexpr Pair kSpeeds[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                                       {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                                       {57600, B57600}, {115200, B115200}};
    for (const Pair& p : kSpeeds) {
        if (p.baud == baud) {
            return p.speed;
        }
    }
    // A rate outside the table is not refused: 14400 runs at 9600.
    return B9600;
}

// Must follow the system call directly, as it reads errno. Nothing waiting, a full buffer and an
// interrupted call give 0 and leave the line usable; another error marks it failed for good.
int Transferred(ssize_t r, SerLine* line) {
    if (r > 0) {
        return int(r);
    }
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        line->failed = true;
        return -1;
    }
    return 0;
}

bool HungUp(int fd) {
    // A timeout of 0 makes this a look and not a wait. Waiting data or room to write also makes
    // poll return 1, so the hang-up bits decide.
    pollfd p{fd, POLLIN | POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

uint32_t DeviceStatus(SerLine* line) {
    if (!line->modemLines) {
        // a pty carries no status lines: they are up while the other side is there
        return HungUp(line->fd) ? 0 : kAllUp;
    }
    int bits = 0;
    // A port that no longer answers shows its lines as down.
    if (ioctl(line->fd, TIOCMGET, &bits) != 0) {
        return 0;
    }
    return ((bits & TIOCM_CTS) ? SerLine_CTS : 0) | ((bits & TIOCM_DSR) ? SerLine_DSR : 0) |
           ((bits & TIOCM_RNG) ? SerLine_RING : 0) | ((bits & TIOCM_CAR) ? SerLine_CD : 0);
}

int DeviceRead(SerLine* line, uint8_t* out, size_t max) {
    return Transferred(read(line->fd, out, max), line);
}

int DeviceWrite(SerLine* line, const uint8_t* data, size_t size) {
    return Transferred(write(line->fd, data, size), line);
}

// Also serves our own pty. DSR flow control is not set here, because SerLine_Write holds the bytes
// back itself.
int DeviceApply(SerLine* line, const SerSettings& s) {
    termios t{};
    if (tcgetattr(line->fd, &t) != 0) {
        return 0;
    }
    cfmakeraw(&t);
    // Raw mode comes first and this line then fixes the frame: 8 data bits, no parity, one stop
    // bit. CLOCAL keeps the driver from tying the port to the carrier, which callers read through
    // the status lines instead.
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | CLOCAL;
    if (s.ctsFlow) {
        t.c_cflag |= CRTSCTS;
    }
    // With both at 0 a read returns at once with what is there, even if that is nothing.
    // Transferred therefore takes 0 from a device as "none now" and not as its end.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedOf(s.baud));
    cfsetospeed(&t, SpeedOf(s.baud));
    return tcsetattr(line->fd, TCSANOW, &t) == 0 ? 1 : 0;
}

void DeviceSetControl(SerLine* line, bool dtr, bool rts) {
    if (!line->modemLines) {
        return;
    }
    // Two masks, one to raise and one to lower, so the port's other lines are left alone: DTR on
    // with RTS off raises DTR by the first call and lowers RTS by the second.
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    ioctl(line->fd, TIOCMBIS, &on);
    ioctl(line->fd, TIOCMBIC, &off);
}

void DevicePurge(SerLine* line, bool input, bool output) {
    if (input || output) {
        tcflush(line->fd, input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH));
    }
}

size_t DevicePending(SerLine* line) {
    int n = 0;
    // The same request works on ttys and stream sockets, so the socket, listening and pty kinds
    // use this function too.
    return ioctl(line->fd, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
}

void DeviceClose(SerLine* line) {
    // DTR and RTS go down while the descriptor is still open, so that a modem at the port sees its
    // computer leave.
    DeviceSetControl(line, false, false);
    flock(line->fd, LOCK_UN);
    close(line->fd);
    line->fd = -1;
}

// A port's status lines change without a word on its descriptor; a pty's slave reads as hung up
// for good once the master is gone.
int DeviceWaitFd(SerLine* line) {
    return line->modemLines || HungUp(line->fd) ? -1 : line->fd;
}

constexpr SerLineKind kDevice = {
    .Read = DeviceRead,
    .Write = DeviceWrite,
    .Apply = DeviceApply,
    .SetControl = DeviceSetControl,
    .Status = DeviceStatus,
    .Purge = DevicePurge,
    .Pending = DevicePending,
    .Close = DeviceClose,
    .WaitFd = DeviceWaitFd,
};

int OpenDevice(SerLine* line, const char* path) {
    // O_NONBLOCK keeps the open from waiting for a carrier, since CLOCAL is not set until
    // DeviceApply. O_NOCTTY keeps the port from becoming the program's controlling terminal.
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENXIO || errno == ENODEV ? SerErr_NotFound
               : errno == EBUSY                                     ? SerErr_InUse
                                                                    : SerErr_Failed;
    }
    // The path can name any file; without this a plain file would get as far as the terminal
    // settings.
    if (!isatty(fd)) {
        close(fd);
        return SerErr_Failed;
    }
    // a port belongs to one program at a time, as on the system the game was made for
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The lock is asked for without waiting. It belongs to the opened file and not to the
        // process, so a second opening within this program is refused as well.
        close(fd);
        return SerErr_InUse;
    }
    int bits = 0;
    line->fd = fd;
    // Decides real port or pty: a pty refuses the request, and its status is then taken from
    // whether the other side is there.
    line->modemLines = ioctl(fd, TIOCMGET, &bits) == 0;
    line->kind = &kDevice;
    if (!DeviceApply(line, line->settings)) {
        DeviceClose(line);
        return SerErr_Failed;
    }
    return SerErr_None;
}

// ---- unix stream sockets ----

int SocketRead(SerLine* line, uint8_t* out, size_t max) {
    if (line->failed) {
        return -1;
    }
    const ssize_t r = recv(line->fd, out, max, MSG_DONTWAIT);
    // A stream gives 0 bytes at its end, but also when 0 bytes are asked for, hence the test of
    // max.
    if (r == 0 && max > 0) {
        line->failed = true; // the other side closed
        return -1;
    }
    return Transferred(r, line);
}

int SocketWrite(SerLine* line, const uint8_t* data, size_t size) {
    if (line->failed) {
        return -1;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
    // default end the program. MSG_DONTWAIT is needed because OpenSocket leaves its socket
    // blocking.
    return Transferred(send(line->fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL), line);
}

// A stream has no baud rate or frame, so any settings are accepted.
int SocketApply(SerLine*, const SerSettings&) {
    return 1;
}
void SocketSetControl(SerLine*, bool, bool) {}

uint32_t SocketStatus(SerLine* line) {
    // The flag is asked as well as the descriptor: a TCP peer's closing may show as an end of data
    // in SocketRead without poll reporting a hang-up.
    return line->failed || HungUp(line->fd) ? 0 : kAllUp;
}

void SocketPurge(SerLine* line, bool input, bool) {
    uint8_t sink[512];
    // Reads and throws away until nothing is left. An end of stream met here is not noted; the
    // next read finds it again. Bytes already sent cannot be called back.
    while (input && recv(line->fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
}

void SocketClose(SerLine* line) {
    close(line->fd);
    line->fd = -1;
}

// A socket whose other side closed reads as ready for good: it has nothing more to say.
int SocketWaitFd(SerLine* line) {
    return line->failed || HungUp(line->fd) ? -1 : line->fd;
}

constexpr SerLineKind kSocket = {
    .Read = SocketRead,
    .Write = SocketWrite,
    .Apply = SocketApply,
    .SetControl = SocketSetControl,
    .Status = SocketStatus,
    .Purge = SocketPurge,
    .Pending = DevicePending,
    .Close = SocketClose,
    .WaitFd = SocketWaitFd,
};

int OpenSocket(SerLine* line, const char* path) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const size_t length = strnlen(path, sizeof(at.sun_path));
    // A path that fills the whole field has no room for its closing 0. It is refused rather than
    // cut, since a cut path would name another file.
    if (length == 0 || length >= sizeof(at.sun_path)) {
        return SerErr_NotFound;
    }
    std::memcpy(at.sun_path, path, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return SerErr_Failed;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0) {
        close(fd);
        return SerErr_NotFound;
    }
    line->fd = fd;
    line->kind = &kSocket;
    return SerErr_None;
}

// ---- TCP connections ----

constexpr int kConnectWaitMs = 3000;

// "HOST:PORT" or "[HOST]:PORT"; an empty host is the loopback address.
bool SplitHostPort(const char* text, std::string* host, std::string* port) {
    std::string t = text;
    size_t colon = t.rfind(':');
    if (colon == std::string::npos || colon + 1 >= t.size()) {
        return false;
    }
    *host = t.substr(0, colon);
    *port = t.substr(colon + 1);
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
        *host = host->substr(1, host->size() - 2);
    }
    if (host->empty()) {
        *host = "127.0.0.1";
    }
    return true;
}

// The caller frees the list with freeaddrinfo. Null means the text or the host could not be
// resolved.
addrinfo* Resolve(const char* text, bool passive) {
    std::string host, port;
    if (!SplitHostPort(text, &host, &port)) {
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return nullptr;
    }
    return found;
}

// Serial traffic comes in small pieces, which TCP would otherwise hold back to join them. The
// result is ignored: on a unix socket, which AcceptPeers passes too, the option does not apply.
void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// A connection within a few seconds, or -1.
int ConnectTo(const addrinfo* a) {
    // Non-blocking from the start, so that poll and not the system limits how long a connect may
    // take.
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t length = sizeof(err);
        // errno is read first, before poll can change it. Becoming writable only says that the
        // attempt is over; SO_ERROR says how it ended.
        if (errno != EINPROGRESS || poll(&p, 1, kConnectWaitMs) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0 || err != 0) {
            close(fd);
            return -1;
        }
    }
    NoDelay(fd);
    return fd;
}

int OpenTcp(SerLine* line, const char* text) {
    addrinfo* found = Resolve(text, false);
    if (!found) {
        return SerErr_NotFound;
    }
    int fd = -1;
    // Takes the first address that connects. The wait applies to each one, so a name with two
    // silent addresses can hold the caller for about 6 seconds.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ConnectTo(a);
    }
    freeaddrinfo(found);
    if (fd < 0) {
        return SerErr_NotFound;
    }
    line->fd = fd;
    line->kind = &kSocket;
    return SerErr_None;
}

// ---- lines that wait for a peer ----

// Takes a waiting peer when the line has none; further peers are turned away while it has one.
void AcceptPeers(SerLine* line) {
    // The listening socket does not block, so the loop ends when nobody is waiting. Read, write
    // and status run this first; between those calls a new peer just sits in the system's queue.
    for (;;) {
        const int fd = accept4(line->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (line->fd >= 0) {
            close(fd);
            continue;
        }
        NoDelay(fd);
        line->fd = fd;
    }
}

// Leaves fd at -1, which means "waiting" here. The line is not marked failed, as it outlives its
// peers.
void DropPeer(SerLine* line) {
    if (line->fd >= 0) {
        close(line->fd);
        line->fd = -1;
    }
}

int ListenRead(SerLine* line, uint8_t* out, size_t max) {
    AcceptPeers(line);
    if (line->fd < 0) {
        return 0;
    }
    const ssize_t r = recv(line->fd, out, max, MSG_DONTWAIT);
    if (r > 0) {
        return int(r);
    }
    // The 0 is tested before errno, which an end of stream does not set. The caller gets 0 and not
    // -1, so to it the line is quiet, not broken.
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        DropPeer(line); // the peer left: wait for the next one
    }
    return 0;
}

int ListenWrite(SerLine* line, const uint8_t* data, size_t size) {
    AcceptPeers(line);
    if (line->fd < 0) {
        return int(size); // nobody there: the bytes go nowhere
    }
    const ssize_t r = send(line->fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r >= 0) {
        return int(r);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        DropPeer(line);
    }
    return 0;
}

uint32_t ListenStatus(SerLine* line) {
    AcceptPeers(line);
    // Finds a peer that left while nobody was reading, which frees the place for the next one at
    // the next look.
    if (line->fd >= 0 && HungUp(line->fd)) {
        DropPeer(line);
    }
    return line->fd >= 0 ? kAllUp : 0;
}

void ListenPurge(SerLine* line, bool input, bool) {
    uint8_t sink[512];
    while (input && line->fd >= 0 && recv(line->fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
}

size_t ListenPending(SerLine* line) {
    // Does not accept anybody: bytes of a peer that has just arrived count only after a read,
    // write or status has taken it in.
    return line->fd >= 0 ? DevicePending(line) : 0;
}

void ListenClose(SerLine* line) {
    DropPeer(line);
    close(line->listenFd);
    line->listenFd = -1;
    // Set for unix sockets only. Closing does not remove the file, and one left behind would be in
    // the way of the next bind.
    if (!line->unixPath.empty()) {
        unlink(line->unixPath.c_str());
    }
}

// Without a peer the next one's arrival; with one its bytes and its leaving (a further peer waits
// to be turned away until the line is looked at).
int ListenWaitFd(SerLine* line) {
    if (line->fd < 0) {
        return line->listenFd;
    }
    return HungUp(line->fd) ? -1 : line->fd;
}

constexpr SerLineKind kListen = {
    .Read = ListenRead,
    .Write = ListenWrite,
    .Apply = SocketApply,
    .SetControl = SocketSetControl,
    .Status = ListenStatus,
    .Purge = ListenPurge,
    .Pending = ListenPending,
    .Close = ListenClose,
    .WaitFd = ListenWaitFd,
};

// Takes over fd: it becomes the line's on success and is closed on failure.
int ListenOn(SerLine* line, int fd, const sockaddr* at, socklen_t length) {
    if (bind(fd, at, length) != 0 || listen(fd, 2) != 0) {
        // Kept because close may change errno before it is looked at.
        const int e = errno;
        close(fd);
        return e == EADDRINUSE ? SerErr_InUse : SerErr_Failed;
    }
    line->listenFd = fd;
    line->kind = &kListen;
    return SerErr_None;
}

// Asks the socket and not the caller's text, so with port 0 the name shows the port the system
// chose. An IPv6 host gets no brackets, which SplitHostPort can still take apart by the last
// colon.
std::string AddressText(int fd) {
    sockaddr_storage at{};
    socklen_t length = sizeof(at);
    char host[NI_MAXHOST] = {}, port[NI_MAXSERV] = {};
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr*>(&at), length, host, sizeof(host), port, sizeof(port),
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return "";
    }
    return std::string(host) + ":" + port;
}

int OpenTcpListen(SerLine* line, const char* text) {
    addrinfo* found = Resolve(text, true);
    if (!found) {
        return SerErr_NotFound;
    }
    // Only the first address found is used, so a line listens in one place.
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int e = SerErr_Failed;
    if (fd >= 0) {
        int one = 1;
        // Without this, connections of an earlier run that are still winding down could keep the
        // port from being bound again.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        e = ListenOn(line, fd, found->ai_addr, found->ai_addrlen);
    }
    freeaddrinfo(found);
    if (e == SerErr_None) {
        line->name = AddressText(line->listenFd);
    }
    return e;
}

// A socket file left by a program that is gone (nobody accepts on it) may be replaced; anything
// else at the path is kept.
bool StaleSocket(const char* path, const sockaddr_un& at) {
    struct stat st {};
    // lstat looks at the path itself, so a symbolic link is kept, whatever it points to.
    if (lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return false;
    }
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    // A refused connection means a socket file with no listener behind it. A live listener is
    // connected to for a moment and then left, and its file stays.
    const bool refused =
        connect(probe, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0 && errno == ECONNREFUSED;
    close(probe);
    return refused;
}

int OpenUnixListen(SerLine* line, const char* path) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const size_t length = strnlen(path, sizeof(at.sun_path));
    if (length == 0 || length >= sizeof(at.sun_path)) {
        return SerErr_NotFound;
    }
    std::memcpy(at.sun_path, path, length);
    // bind fails on a path that exists even when nobody uses it, so a stale file must go first. A
    // live one stays, and ListenOn then reports SerErr_InUse.
    if (StaleSocket(path, at)) {
        unlink(path);
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return SerErr_Failed;
    }
    const int e = ListenOn(line, fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at));
    if (e == SerErr_None) {
        // Set only once the bind has succeeded, so that ListenClose removes no file but the one
        // this line made.
        line->unixPath = path;
        line->name = path;
    }
    return e;
}

// ---- a pty of our own ----

int PtyRead(SerLine* line, uint8_t* out, size_t max) {
    // Errors do not go through Transferred, which would mark the line failed: another program may
    // open the slave later.
    const ssize_t r = read(line->fd, out, max);
    return r > 0 ? int(r) : 0; // EIO: no program has the slave open now
}

int PtyWrite(SerLine* line, const uint8_t* data, size_t size) {
    if (HungUp(line->fd)) {
        return int(size); // nobody there: the bytes go nowhere
    }
    const ssize_t r = write(line->fd, data, size);
    return r > 0 ? int(r) : 0;
}

uint32_t PtyStatus(SerLine* line) {
    return HungUp(line->fd) ? 0 : kAllUp;
}

void PtyClose(SerLine* line) {
    close(line->fd);
    line->fd = -1;
}

// A master without a program at the slave reads as hung up, and the slave's opening says nothing.
int PtyWaitFd(SerLine* line) {
    return HungUp(line->fd) ? -1 : line->fd;
}

constexpr SerLineKind kPty = {
    .Read = PtyRead,
    .Write = PtyWrite,
    .Apply = DeviceApply,
    .SetControl = SocketSetControl,
    .Status = PtyStatus,
    .Purge = DevicePurge,
    .Pending = DevicePending,
    .Close = PtyClose,
    .WaitFd = PtyWaitFd,
};

int OpenPty(SerLine* line) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return SerErr_Failed;
    }
    char name[128] = {};
    // The slave cannot be opened until it has been unlocked, so this comes before the open below.
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof(name)) != 0) {
        close(fd);
        return SerErr_Failed;
    }
    line->fd = fd;
    line->kind = &kPty;
    // The slave's path, for the program at the other side to open.
    line->name = name;
    // Opened and closed once, the slave counts as gone until another program opens it, so the
    // status lines show whether one is there.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        close(slave);
    }
    // Raw mode matters here too: a new pty would otherwise echo and translate bytes like a
    // terminal.
    if (!DeviceApply(line, line->settings)) {
        PtyClose(line);
        return SerErr_Failed;
    }
    return SerErr_None;
}

// ---- ends made in this process ----

struct Registered {
    // Neither pointer is owned. Lines copy both when they open, so they must outlast the
    // registration and any line still open on it.
    const SerEndOps* ops = nullptr;
    void* user = nullptr;
};
// Never destroyed: a line may be closed by the destructor of another static record at exit.
std::mutex& EndsLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}
// Touch the map only with EndsLock held.
std::map<std::string, Registered>& Ends() {
    static auto* ends = new std::map<std::string, Registered>();
    return *ends;
}

int EndRead(SerLine* line, uint8_t* out, size_t max) {
    return line->ops->Read(line->user, out, max);
}
int EndWrite(SerLine* line, const uint8_t* data, size_t size) {
    return line->ops->Write(line->user, data, size);
}
// An in-process end has no way to refuse settings, so this reports success.
int EndApply(SerLine* line, const SerSettings& s) {
    line->ops->Apply(line->user, s);
    return 1;
}
void EndSetControl(SerLine* line, bool dtr, bool rts) {
    line->ops->SetControl(line->user, dtr, rts);
}
uint32_t EndStatus(SerLine* line) {
    return line->ops->Status(line->user);
}
void EndPurge(SerLine* line, bool input, bool output) {
    line->ops->Purge(line->user, input, output);
}
size_t EndPending(SerLine* line) {
    return line->ops->Pending(line->user);
}
void EndClose(SerLine* line) {
    // Goes by the line's own copies and not by the registry, so a line can still be closed after
    // its name was withdrawn.
    line->ops->Detach(line->user);
}

// An end made in this process moves on its own clock and threads.
int EndWaitFd(SerLine*) {
    return -1;
}

constexpr SerLineKind kEnd = {
    .Read = EndRead,
    .Write = EndWrite,
    .Apply = EndApply,
    .SetControl = EndSetControl,
    .Status = EndStatus,
    .Purge = EndPurge,
    .Pending = EndPending,
    .Close = EndClose,
    .WaitFd = EndWaitFd,
};

int OpenEnd(SerLine* line, const char* name) {
    // Held across Attach, so the name cannot be withdrawn between finding it and taking the end.
    // An Attach must therefore not register or withdraw names, and a lock of its own comes after
    // this one, in that order everywhere.
    std::lock_guard guard(EndsLock());
    auto it = Ends().find(name);
    if (it == Ends().end()) {
        return SerErr_NotFound;
    }
    // The end itself decides whether it is free; a refusal is reported as in use.
    if (!it->second.ops->Attach(it->second.user)) {
        return SerErr_InUse;
    }
    line->ops = it->second.ops;
    line->user = it->second.user;
    line->kind = &kEnd;
    return SerErr_None;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

SerLine* SerLine_Open(const char* name, int* error) {
    // Stands for a null or empty name, which matches no branch below. The colon belongs to the
    // prefix, so "unix-listen:" is not mistaken for "unix:". A name without a known prefix is the
    // path of a device.
    int e = SerErr_NotFound;
    SerLine* line = new SerLine();
    if (name && StartsWith(name, "mem:")) {
        // The offsets in these branches are the lengths of the prefixes and must change with them:
        // "mem:A" passes "A".
        e = OpenEnd(line, name + 4);
    } else if (name && StartsWith(name, "unix:")) {
        e = OpenSocket(line, name + 5);
    } else if (name && StartsWith(name, "unix-listen:")) {
        e = OpenUnixListen(line, name + 12);
    } else if (name && StartsWith(name, "tcp:")) {
        e = OpenTcp(line, name + 4);
    } else if (name && StartsWith(name, "tcp-listen:")) {
        e = OpenTcpListen(line, name + 11);
    } else if (name && std::strcmp(name, "pty") == 0) {
        e = OpenPty(line);
    } else if (name && name[0] != 0) {
        e = OpenDevice(line, name);
    }
    if (error) {
        *error = e;
    }
    // The Open functions release their descriptors when they fail, so the record is just deleted.
    // Its kind may still be null, which rules out SerLine_Close here.
    if (e != SerErr_None) {
        delete line;
        return nullptr;
    }
    return line;
}

void SerLine_Close(SerLine* line) {
    if (!line) {
        return;
    }
    line->kind->Close(line);
    delete line;
}

int SerLine_Apply(SerLine* line, const SerSettings& settings) {
    // Stored for every kind, even if applying fails, because SerLine_Write reads the flow control
    // flags from here.
    line->settings = settings;
    return line->kind->Apply(line, settings);
}

int SerLine_Read(SerLine* line, uint8_t* out, size_t max) {
    // A read of no bytes stops here, so a kind does not have to tell it from an end of stream.
    return max == 0 ? 0 : line->kind->Read(line, out, max);
}

int SerLine_Write(SerLine* line, const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // output flow control: nothing goes out while the line that permits it is off
    if (line->settings.ctsFlow || line->settings.dsrFlow) {
        // Asked afresh at each write, but only with flow control on. A waiting line with no peer
        // then holds the bytes back with 0, where its own Write would have taken and dropped them.
        const uint32_t status = line->kind->Status(line);
        if ((line->settings.ctsFlow && !(status & SerLine_CTS)) ||
            (line->settings.dsrFlow && !(status & SerLine_DSR))) {
            return 0;
        }
    }
    return line->kind->Write(line, data, size);
}

void SerLine_SetControl(SerLine* line, bool dtr, bool rts) {
    line->kind->SetControl(line, dtr, rts);
}

uint32_t SerLine_Status(SerLine* line) {
    return line->kind->Status(line);
}

void SerLine_Purge(SerLine* line, bool input, bool output) {
    line->kind->Purge(line, input, output);
}

size_t SerLine_Pending(SerLine* line) {
    return line->kind->Pending(line);
}

int SerLine_WaitFd(SerLine* line) {
    // A null line is allowed here and in SerLine_Name; the calls above, apart from SerLine_Close,
    // need a real one.
    return line ? line->kind->WaitFd(line) : -1;
}

const char* SerLine_Name(const SerLine* line) {
    return line ? line->name.c_str() : "";
}

int SerLine_Register(const char* name, const SerEndOps* ops, void* user) {
    std::lock_guard guard(EndsLock());
    // emplace does not replace: a name in use stays with its first owner and the result is 0.
    return Ends().emplace(name, Registered{ops, user}).second ? 1 : 0;
}

void SerLine_Withdraw(const char* name) {
    std::lock_guard guard(EndsLock());
    // Lines already open go on working, and a name that is not there is ignored.
    Ends().erase(name);
}

// ---- the memory cable ----

namespace {

// The user pointer of the cable's callbacks: it leads to the shared cable and tells which side is
// calling. dtr and rts are what this end raised, for the other end to see.
struct CableEnd {
    SerCable* cable = nullptr;
    int side = 0;
    bool attached = false;
    bool dtr = false, rts = false;
};

} // namespace

struct SerCable {
    // Guards both ends and both queues, since each side reads and changes what the other uses.
    // Mutable so that SerCable_Corrupted can lock a const cable.
    mutable std::mutex lock;
    SerCableParams params;
    uint32_t random = 1;
    uint64_t corrupted = 0;
    std::array<std::deque<uint8_t>, 2> toSide; // bytes waiting to be read by end 0 / 1
    std::array<CableEnd, 2> ends;
    std::array<std::string, 2> names;
};

namespace {

// A xorshift step: the same seed gives the same noise, so a run can be repeated. From 1 the first
// result is 270369. Zero would stay zero for ever, which is why SerCable_New does not let it in.
uint32_t NextRandom(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

CableEnd* CE(void* user) {
    return static_cast<CableEnd*>(user);
}

bool CableAttach(void* user) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    if (e->attached) {
        return false;
    }
    e->attached = true;
    return true;
}

void CableDetach(void* user) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    e->attached = false;
    // The other end sees the lines fall, and the next program to attach starts with them down.
    e->dtr = e->rts = false;
}

void CableApply(void*, const SerSettings&) {}

int CableRead(void* user, uint8_t* out, size_t max) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    auto& q = e->cable->toSide[size_t(e->side)];
    size_t n = 0;
    for (; n < max && !q.empty(); n++) {
        out[n] = q.front();
        q.pop_front();
    }
    return int(n);
}

int CableWrite(void* user, const uint8_t* data, size_t size) {
    CableEnd* e = CE(user);
    SerCable* c = e->cable;
    std::lock_guard guard(c->lock);
    const CableEnd& other = c->ends[size_t(1 - e->side)];
    if (!other.attached) {
        return int(size); // nobody at the other end: the bytes go nowhere
    }
    auto& q = c->toSide[size_t(1 - e->side)];
    size_t n = 0;
    // Stops at the capacity and reports what fitted: with room for 4 and 3 waiting, a write of 5
    // returns 1 and the caller must send the rest again.
    for (; n < size && q.size() < c->params.capacity; n++) {
        uint8_t byte = data[n];
        // The remainder is 0 to 999, so noisePerMille = 20 hits on 0 to 19, about 2 bytes in 100.
        if (c->params.noisePerMille > 0 && int(NextRandom(c->random) % 1000) < c->params.noisePerMille) {
            // Flips exactly one bit, so a hit always changes the byte: 0x41 with bit 3 becomes
            // 0x49.
            byte = uint8_t(byte ^ (1u << (NextRandom(c->random) % 8)));
            c->corrupted++;
        }
        q.push_back(byte);
    }
    return int(n);
}

void CableSetControl(void* user, bool dtr, bool rts) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    e->dtr = dtr;
    e->rts = rts;
}

uint32_t CableStatus(void* user) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    const CableEnd& other = e->cable->ends[size_t(1 - e->side)];
    if (!other.attached) {
        return 0;
    }
    // Wired crosswise like a null-modem cable: the other end's DTR shows here as DSR and CD, its
    // RTS as CTS.
    return (other.dtr ? SerLine_DSR | SerLine_CD : 0) | (other.rts ? SerLine_CTS : 0);
}

void CablePurge(void* user, bool input, bool) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    // Clears only what this end has yet to read. Bytes it has written already lie in the other
    // end's queue and stay there.
    if (input) {
        e->cable->toSide[size_t(e->side)].clear();
    }
}

size_t CablePending(void* user) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
    return e->cable->toSide[size_t(e->side)].size();
}

constexpr SerEndOps kCableOps = {
    .Attach = CableAttach,
    .Detach = CableDetach,
    .Apply = CableApply,
    .Read = CableRead,
    .Write = CableWrite,
    .SetControl = CableSetControl,
    .Status = CableStatus,
    .Purge = CablePurge,
    .Pending = CablePending,
};

} // namespace

SerCable* SerCable_New(const char* nameA, const char* nameB, const SerCableParams& params) {
    SerCable* c = new SerCable();
    c->params = params;
    c->random = params.seed ? params.seed : 1;
    c->names = {nameA, nameB};
    for (int i = 0; i < 2; i++) {
        // Filled in before either name is registered, since another thread may open an end as soon
        // as its name is known.
        c->ends[size_t(i)].cable = c;
        c->ends[size_t(i)].side = i;
    }
    if (!SerLine_Register(nameA, &kCableOps, &c->ends[0])) {
        delete c;
        return nullptr;
    }
    // Also fails when both names are the same. The first name must be withdrawn again, or it would
    // lead to a deleted cable.
    if (!SerLine_Register(nameB, &kCableOps, &c->ends[1])) {
        SerLine_Withdraw(nameA);
        delete c;
        return nullptr;
    }
    return c;
}

void SerCable_Delete(SerCable* cable) {
    if (!cable) {
        return;
    }
    // The names go first, so nobody can attach any more. Lines still open hold pointers into the
    // cable and must be closed before this call.
    SerLine_Withdraw(cable->names[0].c_str());
    SerLine_Withdraw(cable->names[1].c_str());
    delete cable;
}

uint64_t SerCable_Corrupted(const SerCable* cable) {
    std::lock_guard guard(cable->lock);
    return cable->corrupted;
}
