// The scripted modem: command interpreter, calls through the exchange, on-line data and the
// "+++" escape, and the status lines its computer side reads.
#include "platform/serial/modem.h"

#include "platform/serial/serline.h"
#include "platform/sys/clock.h"

#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace {

// The caller goes Idle, Calling, Connecting, Connected; the called one Idle, Ringing, Connecting,
// Connected. EndCall brings either back to Idle from wherever it is. After "+++" the state stays
// Connected and only the online flag falls.
enum class Call {
    Idle,
    Calling,    // dialled, the other one rings
    Ringing,    // called, not yet answered
    Connecting, // answered; both train until CONNECT
    Connected,
};

// When the queue is full further bytes are dropped without a word, so a reply can be cut short and
// data from the peer can be lost.
constexpr size_t kToComputerMax = 16384; // replies and data the computer has not read yet
constexpr size_t kLogMax = 100000;       // events kept

} // namespace

// One lock guards the set and the modems in it, because a call changes two modems at once. The
// helpers below that take a SerModem expect it held; the Modem* callbacks and the public functions
// take it.
struct ModemExchange {
    std::mutex lock;
    std::set<SerModem*> modems;
};

struct SerModem {
    ModemExchange* exchange = nullptr;
    std::string name, number;
    ModemScript script;
    bool attached = false;
    bool dtr = false;
    bool echo = true;
    // Taken from the port's settings and quoted in CONNECT; it does not slow the bytes down.
    uint32_t rate = 9600;
    std::deque<uint8_t> toComputer;
    std::string line; // the command being typed
    bool lineTooLong = false;
    Call call = Call::Idle;
    bool online = false; // connected and passing data (not taking commands)
    // Set on both modems by Dial. It stays null while the caller waits on a number that rings
    // nowhere.
    SerModem* peer = nullptr;
    // Clock times, each read in one state: callStart while Calling, nextRing while Ringing,
    // connectAt while Connecting.
    uint32_t callStart = 0, nextRing = 0, connectAt = 0;
    uint32_t lastData = 0; // when the computer last sent a byte on line
    int plus = 0;          // "+" characters of an escape so far
    uint32_t plusTime = 0; // when the last of them came
    std::vector<ModemEvent> log;
};

namespace {

uint32_t Now() {
    return Sys_Milliseconds();
}

// The signed difference keeps this right when the 32-bit clock wraps: with at = 0xFFFFFFF0 and now
// = 0x10 the difference is 32, so the time has come, though now is the smaller number. It holds
// for times less than 2^31 ms apart.
bool Reached(uint32_t now, uint32_t at) {
    return int32_t(now - at) >= 0;
}

void Log(SerModem* m, const std::string& text) {
    if (m->log.size() < kLogMax) {
        m->log.push_back(ModemEvent{Now(), text});
    }
}

void Say(SerModem* m, const std::string& text) {
    if (m->script.mute) {
        return;
    }
    const std::string framed = "\r\n" + text + "\r\n";
    for (char c : framed) {
        if (m->toComputer.size() < kToComputerMax) {
            m->toComputer.push_back(uint8_t(c));
        }
    }
}

// Clears one side only. Disconnect calls it for both, or the other modem would keep a peer that no
// longer knows of the call. Bytes already queued stay, so the computer can still read what came
// before the hang-up.
void EndCall(SerModem* m) {
    m->call = Call::Idle;
    m->online = false;
    m->peer = nullptr;
    m->plus = 0;
}

// The far end hangs up or the line fails: the peer hears NO CARRIER.
void Disconnect(SerModem* m, bool tellSelf) {
    SerModem* p = m->peer;
    if (p) {
        Log(p, "NO CARRIER");
        Say(p, "NO CARRIER");
        EndCall(p);
    }
    // False when this modem's own computer or owner ended the call on purpose (H, Z, DTR off,
    // deletion).
    if (tellSelf) {
        Log(m, "NO CARRIER");
        Say(m, "NO CARRIER");
    }
    EndCall(m);
}

// Timers have no thread: a step that is due is taken when somebody next looks at a modem, and is
// logged with that later time.
void Advance(SerModem* m, uint32_t now) {
    switch (m->call) {
    case Call::Calling:
        if (Reached(now, m->callStart + kModemNoAnswerMs)) {
            Disconnect(m, true);
        }
        break;
    case Call::Ringing:
        if (Reached(now, m->nextRing)) {
            Log(m, "RING");
            Say(m, "RING");
            // Counted from now and not from the time that was due, so a clock that jumps 20
            // seconds gives one RING and not three.
            m->nextRing = now + kModemRingMs;
        }
        break;
    case Call::Connecting:
        // Both sides hold the same connectAt and AdvanceAll passes them the same time, so they go
        // on line in the same pass.
        if (Reached(now, m->connectAt)) {
            m->call = Call::Connected;
            m->online = true;
            m->lastData = now;
            Log(m, "CONNECT");
            Say(m, "CONNECT " + std::to_string(m->rate));
        }
        break;
    case Call::Connected:
        // The silence after the third "+". With the last one at 5400 the OK comes at 6400; a byte
        // sent before that sets the count back to 0 in DataByte. The peer is not told, as the call
        // goes on.
        if (m->online && m->plus == 3 && Reached(now, m->plusTime + kModemGuardMs)) {
            m->online = false;
            m->plus = 0;
            Log(m, "+++");
            Say(m, "OK");
        }
        break;
    case Call::Idle:
        break;
    }
}

// Goes through the whole exchange and not just the modem asked about, because a timer of one modem
// can change its peer. Callers run it before they act, so that what was due earlier happens first.
void AdvanceAll(ModemExchange* ex) {
    const uint32_t now = Now();
    for (SerModem* m : ex->modems) {
        Advance(m, now);
    }
}

SerModem* ByNumber(ModemExchange* ex, const std::string& number) {
    for (SerModem* m : ex->modems) {
        if (m->number == number) {
            return m;
        }
    }
    return nullptr;
}

// The digits of a dial string: tone or pulse first, then digits; separators are skipped.
std::string DialDigits(const std::string& text) {
    // The T or P falls away with the separators: "T 555-12" gives "55512". Modem_New passes a
    // modem's own number through here too, so the two compare in one form.
    std::string digits;
    for (char c : text) {
        if (std::isdigit(uint8_t(c)) || c == '*' || c == '#') {
            digits += c;
        }
    }
    return digits;
}

void Dial(SerModem* m, const std::string& text) {
    if (m->call != Call::Idle) {
        Say(m, "ERROR");
        return;
    }
    SerModem* callee = ByNumber(m->exchange, DialDigits(text));
    // Tested before the callee's real state, and each call uses up one: with busyCalls = 2 two
    // calls hear BUSY and the third can ring.
    if (callee && callee != m && callee->script.busyCalls > 0) {
        callee->script.busyCalls--;
        Log(m, "BUSY");
        Say(m, "BUSY");
        return;
    }
    if (callee && callee != m && callee->call != Call::Idle) {
        Log(m, "BUSY");
        Say(m, "BUSY");
        return;
    }
    const uint32_t now = Now();
    // The caller waits from here on whether or not anybody rings. Without a peer only the timeout,
    // a key, DTR off or a dropped carrier ends it: dialled at 1000, NO CARRIER comes at 51000.
    m->call = Call::Calling;
    m->callStart = now;
    if (!callee || callee == m || callee->script.neverRing || !callee->script.powered) {
        return; // nobody answers: NO CARRIER when the wait is over
    }
    m->peer = callee;
    callee->peer = m;
    callee->call = Call::Ringing;
    callee->callStart = now;
    // Due at once, so the Advance below sends the first RING within the dial itself and sets the
    // next one 6000 ms on.
    callee->nextRing = now;
    Advance(callee, now);
}

// Gives no reply when it succeeds: both modems say CONNECT from Advance once the training time is
// over, at 21500 for a call answered at 20000.
void Answer(SerModem* m) {
    if (m->call != Call::Ringing || !m->peer) {
        Log(m, "NO CARRIER");
        Say(m, "NO CARRIER");
        return;
    }
    const uint32_t at = Now() + kModemTrainMs;
    for (SerModem* x : {m, m->peer}) {
        x->call = Call::Connecting;
        x->connectAt = at;
    }
}

// Reads the digits after a command letter; returns the value (0 when none).
int Digits(const std::string& s, size_t& i) {
    int v = 0;
    while (i < s.size() && std::isdigit(uint8_t(s[i]))) {
        v = v * 10 + (s[i] - '0');
        // Holding the value at 999 keeps a long row of digits from overflowing; the digits are
        // still consumed, so "12345" gives 999 and leaves nothing behind to be read as a command.
        if (v > 999) {
            v = 999;
        }
        i++;
    }
    return v;
}

// Runs the commands after "AT". Returns the reply, or "" when a command gave its own.
std::string Execute(SerModem* m, const std::string& s) {
    // Commands run from left to right, and what the earlier ones did stays done when a later one
    // answers ERROR. D takes the rest of the line and A ends it: "E0Q1D5551" turns echo off,
    // passes over Q1 and dials 5551.
    size_t i = 0;
    while (i < s.size()) {
        const char c = char(std::toupper(uint8_t(s[i++])));
        if (c == ' ') {
            continue;
        }
        if (c == 'D') {
            Dial(m, s.substr(i));
            return "";
        }
        if (c == 'A') {
            Answer(m);
            return "";
        }
        // The letter after "&" is skipped with its number, or the D of "&D2" would dial 2.
        if (c == '&' && i < s.size()) {
            i++;
            Digits(s, i);
            continue;
        }
        // Register commands are read and forgotten: "S0=1" takes 0, "=" and 1, and "S0?" gets no
        // value, just the OK of the line.
        if (c == 'S') {
            Digits(s, i);
            if (i < s.size() && (s[i] == '=' || s[i] == '?')) {
                i++;
                Digits(s, i);
            }
            continue;
        }
        if (c < 'A' || c > 'Z') {
            return "ERROR";
        }
        const int v = Digits(s, i);
        if (c == 'Z') {
            Disconnect(m, false);
            m->echo = true;
        } else if (c == 'E') {
            m->echo = v != 0;
        } else if (c == 'H' && v == 0) {
            Disconnect(m, false);
        } else if (c == 'O') {
            if (m->call != Call::Connected) {
                return "ERROR";
            }
            m->online = true;
            // The return to data counts as traffic, so a new "+++" needs its own second of silence
            // first.
            m->lastData = Now();
            return "CONNECT " + std::to_string(m->rate);
        }
    }
    return "OK";
}

void CommandLine(SerModem* m) {
    const std::string text = m->line;
    const bool tooLong = m->lineTooLong;
    m->line.clear();
    m->lineTooLong = false;
    if (text.size() < 2 || std::toupper(uint8_t(text[0])) != 'A' || std::toupper(uint8_t(text[1])) != 'T') {
        return; // not a command: a modem ignores it
    }
    // Logged before it runs, so the command stands ahead of the events it causes.
    Log(m, text);
    // The text is looked for as typed, upper and lower case being different. An empty one would be
    // found in any line, hence the test for it.
    if (tooLong || (!m->script.errorOn.empty() && text.find(m->script.errorOn) != std::string::npos)) {
        Say(m, "ERROR");
        return;
    }
    const std::string reply = Execute(m, text.substr(2));
    if (!reply.empty()) {
        Say(m, reply);
    }
}

void CommandByte(SerModem* m, uint8_t c) {
    // The byte itself is swallowed. Ringing is not among these states, since the computer must be
    // able to type ATA then.
    if (m->call == Call::Calling || m->call == Call::Connecting) {
        Disconnect(m, true); // a key pressed while the call is being made gives it up
        return;
    }
    if (m->echo && !m->script.mute && m->toComputer.size() < kToComputerMax) {
        m->toComputer.push_back(c);
    }
    // a command starts with "AT": whatever comes before is not one
    const bool startOk = !m->line.empty() || c == 'A' || c == 'a';
    // CR and the two erase characters pass after a lone "A", so that it can be ended or taken
    // back.
    const bool secondOk = m->line.size() != 1 || c == 'T' || c == 't' || c == '\r' || c == 8 || c == 127;
    if (!startOk && c != '\r') {
        return;
    }
    if (!secondOk) {
        m->line.clear();
        // The wrong second character may itself begin a command: "AAT" ends up as "AT".
        if (c == 'A' || c == 'a') {
            m->line += char(c);
        }
        return;
    }
    if (c == '\r') {
        CommandLine(m);
    } else if (c == 8 || c == 127) {
        if (!m->line.empty()) {
            m->line.pop_back();
        }
    } else if (c >= 0x20) {
        if (m->line.size() < kModemLineMax) {
            m->line += char(c);
        } else {
            m->lineTooLong = true;
        }
    }
}

// A byte on line goes to the other modem; "+" characters may make an escape.
void DataByte(SerModem* m, uint8_t c, uint32_t now) {
    if (c == '+') {
        // The first "+" needs a second without data before it, the next two must each follow
        // within a second. With the last byte at 3000, "+" at 4000, 4300 and 4600 count 1, 2, 3; a
        // first one at 3900 would leave the count at 0, and so does a fourth. The characters still
        // go to the peer.
        if (m->plus == 0 && Reached(now, m->lastData + kModemGuardMs)) {
            m->plus = 1;
        } else if (m->plus > 0 && m->plus < 3 && !Reached(now, m->plusTime + kModemGuardMs)) {
            m->plus++;
        } else {
            m->plus = 0;
        }
        m->plusTime = now;
    } else {
        m->plus = 0;
    }
    m->lastData = now;
    if (m->peer && m->peer->toComputer.size() < kToComputerMax) {
        m->peer->toComputer.push_back(c);
    }
}

SerModem* SM(void* user) {
    return static_cast<SerModem*>(user);
}

bool ModemAttach(void* user) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    if (m->attached) {
        return false;
    }
    m->attached = true;
    return true;
}

void DtrDrop(SerModem* m) {
    if (m->call != Call::Idle) {
        Log(m, "DTR off");
        Disconnect(m, false);
    }
}

void ModemDetach(void* user) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    // Timers that are due run before the detach ends the call.
    AdvanceAll(m->exchange);
    m->attached = false;
    m->dtr = false;
    DtrDrop(m);
}

void ModemApply(void* user, const SerSettings& settings) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    m->rate = settings.baud;
}

int ModemRead(void* user, uint8_t* out, size_t max) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    AdvanceAll(m->exchange);
    size_t n = 0;
    for (; n < max && !m->toComputer.empty(); n++) {
        out[n] = m->toComputer.front();
        m->toComputer.pop_front();
    }
    return int(n);
}

int ModemWrite(void* user, const uint8_t* data, size_t size) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    AdvanceAll(m->exchange);
    if (!m->script.powered) {
        return int(size); // a modem that is off hears nothing
    }
    const uint32_t now = Now();
    for (size_t i = 0; i < size; i++) {
        // Asked again for each byte, because a command in the same write can put the modem on
        // line: what follows "ATO" and its CR is already data.
        if (m->online) {
            DataByte(m, data[i], now);
        } else {
            CommandByte(m, data[i]);
        }
    }
    return int(size);
}

void ModemSetControl(void* user, bool dtr, bool) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    AdvanceAll(m->exchange);
    // Only a fall from on to off hangs up, so a computer that has not raised DTR can still make
    // calls.
    if (m->dtr && !dtr) {
        DtrDrop(m);
    }
    m->dtr = dtr;
}

uint32_t ModemStatus(void* user) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    AdvanceAll(m->exchange);
    if (!m->script.powered) {
        return 0;
    }
    // CD follows the call and not the online flag, so it stays up while commands are taken after
    // "+++".
    return SerLine_DSR | SerLine_CTS | (m->call == Call::Connected ? SerLine_CD : 0) |
           (m->call == Call::Ringing ? SerLine_RING : 0);
}

void ModemPurge(void* user, bool input, bool) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    // Output has no queue here: ModemWrite deals with its bytes at once.
    if (input) {
        m->toComputer.clear();
    }
}

size_t ModemPending(void* user) {
    SerModem* m = SM(user);
    std::lock_guard guard(m->exchange->lock);
    AdvanceAll(m->exchange);
    return m->toComputer.size();
}

constexpr SerEndOps kModemOps = {
    .Attach = ModemAttach,
    .Detach = ModemDetach,
    .Apply = ModemApply,
    .Read = ModemRead,
    .Write = ModemWrite,
    .SetControl = ModemSetControl,
    .Status = ModemStatus,
    .Purge = ModemPurge,
    .Pending = ModemPending,
};

} // namespace

ModemExchange* Modem_NewExchange() {
    return new ModemExchange();
}

void Modem_DeleteExchange(ModemExchange* exchange) {
    delete exchange;
}

SerModem* Modem_New(ModemExchange* exchange, const char* name, const char* number) {
    SerModem* m = new SerModem();
    m->exchange = exchange;
    m->name = name;
    m->number = DialDigits(number);
    // Done before the exchange's lock is taken. SerLine_Open holds the registry's lock while
    // ModemAttach takes this one, so taking them in the other order could deadlock.
    if (!SerLine_Register(name, &kModemOps, m)) {
        delete m;
        return nullptr;
    }
    std::lock_guard guard(exchange->lock);
    exchange->modems.insert(m);
    return m;
}

void Modem_Delete(SerModem* modem) {
    if (!modem) {
        return;
    }
    // The name goes first, so no new port can attach to a modem being taken apart; Disconnect then
    // clears the peer's pointer to it. The lock belongs to the exchange, so the guard can release
    // it after the modem is deleted.
    SerLine_Withdraw(modem->name.c_str());
    std::lock_guard guard(modem->exchange->lock);
    Disconnect(modem, false);
    modem->exchange->modems.erase(modem);
    delete modem;
}

void Modem_SetScript(SerModem* modem, const ModemScript& script) {
    std::lock_guard guard(modem->exchange->lock);
    // Replaces the whole script, the remaining busyCalls included; a call in progress goes on.
    modem->script = script;
}

void Modem_DropCarrier(SerModem* modem) {
    std::lock_guard guard(modem->exchange->lock);
    AdvanceAll(modem->exchange);
    if (modem->call != Call::Idle) {
        Disconnect(modem, true);
    }
}

bool Modem_Connected(SerModem* modem) {
    std::lock_guard guard(modem->exchange->lock);
    AdvanceAll(modem->exchange);
    return modem->call == Call::Connected;
}

std::vector<ModemEvent> Modem_Log(SerModem* modem) {
    std::lock_guard guard(modem->exchange->lock);
    AdvanceAll(modem->exchange);
    return modem->log;
}
