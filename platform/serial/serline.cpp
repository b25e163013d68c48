// Serial lines over ttys and ptys, unix stream sockets and ends made in this process, and the
// memory cable.
#include "platform/serial/serline.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

// What differs between a device, a socket and an in-process end.
struct SerLineKind {
    int (*Read)(SerLine* line, uint8_t* out, size_t max);
    int (*Write)(SerLine* line, const uint8_t* data, size_t size);
    int (*Apply)(SerLine* line, const SerSettings& settings);
    void (*SetControl)(SerLine* line, bool dtr, bool rts);
    uint32_t (*Status)(SerLine* line);
    void (*Purge)(SerLine* line, bool input, bool output);
    size_t (*Pending)(SerLine* line);
    void (*Close)(SerLine* line);
};

struct SerLine {
    const SerLineKind* kind = nullptr;
    int fd = -1;
    bool modemLines = false; // a real port: its status lines can be read and set
    bool failed = false;     // the other side is gone for good
    SerSettings settings;
    const SerEndOps* ops = nullptr; // in-process ends
    void* user = nullptr;
};

namespace {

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
    return B9600;
}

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
    pollfd p{fd, POLLIN | POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

uint32_t DeviceStatus(SerLine* line) {
    if (!line->modemLines) {
        // a pty carries no status lines: they are up while the other side is there
        return HungUp(line->fd) ? 0 : kAllUp;
    }
    int bits = 0;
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

int DeviceApply(SerLine* line, const SerSettings& s) {
    termios t{};
    if (tcgetattr(line->fd, &t) != 0) {
        return 0;
    }
    cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | CLOCAL;
    if (s.ctsFlow) {
        t.c_cflag |= CRTSCTS;
    }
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
    return ioctl(line->fd, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
}

void DeviceClose(SerLine* line) {
    DeviceSetControl(line, false, false);
    flock(line->fd, LOCK_UN);
    close(line->fd);
    line->fd = -1;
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
};

int OpenDevice(SerLine* line, const char* path) {
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENXIO || errno == ENODEV ? SerErr_NotFound
               : errno == EBUSY                                     ? SerErr_InUse
                                                                    : SerErr_Failed;
    }
    if (!isatty(fd)) {
        close(fd);
        return SerErr_Failed;
    }
    // a port belongs to one program at a time, as on the system the game was made for
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return SerErr_InUse;
    }
    int bits = 0;
    line->fd = fd;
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
    return Transferred(send(line->fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL), line);
}

int SocketApply(SerLine*, const SerSettings&) {
    return 1;
}
void SocketSetControl(SerLine*, bool, bool) {}

uint32_t SocketStatus(SerLine* line) {
    return line->failed || HungUp(line->fd) ? 0 : kAllUp;
}

void SocketPurge(SerLine* line, bool input, bool) {
    uint8_t sink[512];
    while (input && recv(line->fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
}

void SocketClose(SerLine* line) {
    close(line->fd);
    line->fd = -1;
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
};

int OpenSocket(SerLine* line, const char* path) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const size_t length = strnlen(path, sizeof(at.sun_path));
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

// ---- ends made in this process ----

struct Registered {
    const SerEndOps* ops = nullptr;
    void* user = nullptr;
};
// Never destroyed: a line may be closed by the destructor of another static record at exit.
std::mutex& EndsLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}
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
    line->ops->Detach(line->user);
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
};

int OpenEnd(SerLine* line, const char* name) {
    std::lock_guard guard(EndsLock());
    auto it = Ends().find(name);
    if (it == Ends().end()) {
        return SerErr_NotFound;
    }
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
    int e = SerErr_NotFound;
    SerLine* line = new SerLine();
    if (name && StartsWith(name, "mem:")) {
        e = OpenEnd(line, name + 4);
    } else if (name && StartsWith(name, "unix:")) {
        e = OpenSocket(line, name + 5);
    } else if (name && name[0] != 0) {
        e = OpenDevice(line, name);
    }
    if (error) {
        *error = e;
    }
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
    line->settings = settings;
    return line->kind->Apply(line, settings);
}

int SerLine_Read(SerLine* line, uint8_t* out, size_t max) {
    return max == 0 ? 0 : line->kind->Read(line, out, max);
}

int SerLine_Write(SerLine* line, const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // output flow control: nothing goes out while the line that permits it is off
    if (line->settings.ctsFlow || line->settings.dsrFlow) {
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

int SerLine_Register(const char* name, const SerEndOps* ops, void* user) {
    std::lock_guard guard(EndsLock());
    return Ends().emplace(name, Registered{ops, user}).second ? 1 : 0;
}

void SerLine_Withdraw(const char* name) {
    std::lock_guard guard(EndsLock());
    Ends().erase(name);
}

// ---- the memory cable ----

namespace {

struct CableEnd {
    SerCable* cable = nullptr;
    int side = 0;
    bool attached = false;
    bool dtr = false, rts = false;
};

} // namespace

struct SerCable {
    mutable std::mutex lock;
    SerCableParams params;
    uint32_t random = 1;
    uint64_t corrupted = 0;
    std::array<std::deque<uint8_t>, 2> toSide; // bytes waiting to be read by end 0 / 1
    std::array<CableEnd, 2> ends;
    std::array<std::string, 2> names;
};

namespace {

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
    for (; n < size && q.size() < c->params.capacity; n++) {
        uint8_t byte = data[n];
        if (c->params.noisePerMille > 0 && int(NextRandom(c->random) % 1000) < c->params.noisePerMille) {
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
    return (other.dtr ? SerLine_DSR | SerLine_CD : 0) | (other.rts ? SerLine_CTS : 0);
}

void CablePurge(void* user, bool input, bool) {
    CableEnd* e = CE(user);
    std::lock_guard guard(e->cable->lock);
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
        c->ends[size_t(i)].cable = c;
        c->ends[size_t(i)].side = i;
    }
    if (!SerLine_Register(nameA, &kCableOps, &c->ends[0])) {
        delete c;
        return nullptr;
    }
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
    SerLine_Withdraw(cable->names[0].c_str());
    SerLine_Withdraw(cable->names[1].c_str());
    delete cable;
}

uint64_t SerCable_Corrupted(const SerCable* cable) {
    std::lock_guard guard(cable->lock);
    return cable->corrupted;
}
