/*
 * Runs the local channel over a named pipe, with overlapped I/O so that every wait can also be
 * ended by an event. ListenOnChannel makes the first pipe instance, and PipeListener waits on one
 * instance at a time, checks the client's token and hands the instance over to a PipeConnection.
 * ConnectToChannel opens the pipe from the other side and may compare its server process with the
 * running service. Handles pass from owner to owner through Handle::Release, and Finish is the
 * shared place where a pending operation is awaited or cancelled.
 */
#include "platform/win_text.h"
// win_text.h first: it brings windows.h in the order the SDK headers below expect.
#include <sddl.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "platform/local_channel.h"

namespace platform {
namespace {

using win::ErrorText;
using win::Narrow;
using win::Widen;

// Sole owner of a kernel handle. Both null and INVALID_HANDLE_VALUE count as holding none, as
// Windows functions use either to report failure; copying is barred, since two owners would close
// the same handle twice.
struct Handle {
    HANDLE value = nullptr;
    explicit Handle(HANDLE h = nullptr) : value(h) {}
    ~Handle() {
        if (value && value != INVALID_HANDLE_VALUE) ::CloseHandle(value);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Release() {
        HANDLE h = value;
        value = nullptr;
        return h;
    }
};

// Waits for the overlapped operation or the close event; the bytes moved, or nothing when
// the operation failed or was ended by Close.
std::optional<DWORD> Finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, HANDLE closeEvent) {
    // Reads the last error of the call that started the operation, so the caller must not make
    // another Windows call in between that could change it.
    if (!started && ::GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    HANDLE waits[2] = {overlapped.hEvent, closeEvent};
    // When both events are set the lower index wins, so an operation that has already completed
    // keeps its result even if Close came at the same time.
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        // Waits until the cancelled operation has really ended. Until then the system may still
        // write to the OVERLAPPED and the buffer, which belong to callers that are about to
        // return.
        DWORD ignored = 0;
        ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        return std::nullopt;
    }
    DWORD moved = 0;
    if (!::GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) return std::nullopt;
    return moved;
}

// Overlapped I/O, so a read on one thread and a write on another never wait for each other.
class PipeConnection : public ChannelConnection {
public:
    // Takes over the pipe handle. Reading and writing have an event each, so one of each may be
    // pending together, but two reads at once would share one event. All three events are
    // manual-reset: closeEvent_ therefore stays set and ends both waits.
    explicit PipeConnection(HANDLE pipe)
        : pipe_(pipe),
          readEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          writeEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          closeEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    bool Write(const void* data, std::size_t size) override {
        const char* next = static_cast<const char*>(data);
        while (size > 0) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = writeEvent_.value;
            // At most 64 KiB per operation, which also keeps the length within a DWORD: 150000
            // bytes go out as 65536, 65536 and 18928 if each write is taken whole.
            const DWORD chunk = static_cast<DWORD>(size > 65536 ? 65536 : size);
            const BOOL started = ::WriteFile(pipe_.value, next, chunk, nullptr, &overlapped);
            const std::optional<DWORD> written = Finish(pipe_.value, overlapped, started, closeEvent_.value);
            // Nothing moved counts as a lost connection too; going on would repeat the same write
            // without end.
            if (!written || *written == 0) return false;
            next += *written;
            size -= *written;
        }
        return true;
    }

    long Read(void* buffer, std::size_t size) override {
        OVERLAPPED overlapped{};
        overlapped.hEvent = readEvent_.value;
        // Asking for less than the caller's room is allowed, as Read promises only what is there,
        // not a full buffer.
        const DWORD wanted = static_cast<DWORD>(size > 65536 ? 65536 : size);
        const BOOL started = ::ReadFile(pipe_.value, buffer, wanted, nullptr, &overlapped);
        if (!started) {
            const DWORD error = ::GetLastError();
            // The peer has closed its end, which is the regular end of the stream and not an
            // error.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return 0;
        }
        const std::optional<DWORD> got = Finish(pipe_.value, overlapped, started, closeEvent_.value);
        if (!got) {
            const DWORD error = ::GetLastError();
            // Tells the ends apart after a failed wait: the peer gone or Close called gives 0,
            // anything else -1. Waiting 0 milliseconds only looks at the event.
            return (error == ERROR_BROKEN_PIPE || ::WaitForSingleObject(closeEvent_.value, 0) == WAIT_OBJECT_0) ? 0
                                                                                                                : -1;
        }
        return static_cast<long>(*got);
    }

    // Only signals. The pipe handle stays open until the destructor, so a thread still inside Read
    // or Write never works on a handle number given out anew.
    void Close() override { ::SetEvent(closeEvent_.value); }

private:
    Handle pipe_;
    Handle readEvent_;
    Handle writeEvent_;
    Handle closeEvent_;
};

// The security identifier of a local account or group, or nothing when there is none.
std::vector<BYTE> AccountSid(const std::string& name) {
    if (name.empty()) return {};
    const std::wstring wide = Widen(name);
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    ::LookupAccountNameW(nullptr, wide.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    // The call above has no buffers and is there to learn the sizes; a size still at 0 means the
    // name was not found.
    if (sidSize == 0) return {};
    std::vector<BYTE> sid(sidSize);
    // The domain name is not used afterwards, but the lookup needs room for it to succeed.
    std::wstring domain(domainSize, L'\0');
    if (!::LookupAccountNameW(nullptr, wide.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) return {};
    return sid;
}

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    // Cuts the buffer from the largest possible size to the identifier's real length.
    sid.resize(size);
    return sid;
}

// SYSTEM and Administrators full access, the group read and write; nobody else.
std::wstring PipeSddl(const std::vector<BYTE>& groupSid) {
    // D:P is an access list that inherits nothing, and each bracket allows one party: GA is full
    // access, SY is SYSTEM, BA the Administrators. Whoever is not listed is refused by the system.
    std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
    wchar_t* text = nullptr;
    // A group with the identifier S-1-5-32-545 adds (A;;GRGW;;;S-1-5-32-545). Without a group the
    // list stays at the first two entries.
    if (!groupSid.empty() && ::ConvertSidToStringSidW(const_cast<BYTE*>(groupSid.data()), &text)) {
        sddl += L"(A;;GRGW;;;" + std::wstring(text) + L")";
        ::LocalFree(text);
    }
    return sddl;
}

bool TokenHas(HANDLE token, const std::vector<BYTE>& sid) {
    BOOL member = FALSE;
    // An empty identifier matches nobody. Membership counts only where it is enabled in the token,
    // so an administrator's program that runs without elevation does not pass as an administrator
    // and needs the group.
    return !sid.empty() && ::CheckTokenMembership(token, const_cast<BYTE*>(sid.data()), &member) && member;
}

// Keeps one unconnected instance in next_ and passes it on once a client is admitted. The
// identifiers are looked up once, in the constructor, so a group created later is not noticed by a
// running listener.
class PipeListener : public ChannelListener {
public:
    PipeListener(std::wstring name, const ChannelAccess& access, std::wstring sddl, HANDLE first)
        : name_(std::move(name)),
          access_(access),
          sddl_(std::move(sddl)),
          groupSid_(AccountSid(access.groupName)),
          systemSid_(WellKnownSid(WinLocalSystemSid)),
          adminsSid_(WellKnownSid(WinBuiltinAdministratorsSid)),
          next_(first),
          connectEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    std::unique_ptr<ChannelConnection> Accept() override {
        while (!stopped_.load()) {
            // next_ is empty after an instance was handed over or dropped. If no new one can be
            // made, Accept ends with null.
            if (!next_.value && !MakeInstance(false)) return nullptr;
            OVERLAPPED overlapped{};
            overlapped.hEvent = connectEvent_.value;
            ::ResetEvent(connectEvent_.value);
            const BOOL done = ::ConnectNamedPipe(next_.value, &overlapped);
            // ERROR_IO_PENDING means no client yet. ERROR_PIPE_CONNECTED means one came between
            // making the instance and this call, which is a success. After any other error the
            // instance is dropped and the loop makes another.
            const DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
            if (!done && error == ERROR_IO_PENDING) {
                // FALSE stands for the pending start; Finish reads the same ERROR_IO_PENDING
                // again, so no other Windows call may be put between. The stop event takes the
                // place of the close event here.
                if (!Finish(next_.value, overlapped, FALSE, stopEvent_.value)) {
                    if (stopped_.load()) return nullptr;
                    ::CloseHandle(next_.Release());
                    continue;
                }
            } else if (!done && error != ERROR_PIPE_CONNECTED) {
                ::CloseHandle(next_.Release());
                continue;
            }
            // next_ gives the instance up before the check: from here Refuse closes it or the new
            // connection owns it.
            HANDLE pipe = next_.Release();
            if (const auto refusal = RefusalOf(pipe)) {
                Refuse(pipe, *refusal);
                continue;
            }
            return std::make_unique<PipeConnection>(pipe);
        }
        return nullptr;
    }

    void Stop() override {
        // The flag goes first, so that an Accept woken by the event already finds it set and
        // returns null instead of trying again.
        stopped_.store(true);
        ::SetEvent(stopEvent_.value);
    }

private:
    bool MakeInstance(bool first) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // Every further instance gets the same access list as the first one. The descriptor is
        // needed only while the pipe is being made and is freed right after.
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl_.c_str(), SDDL_REVISION_1, &descriptor,
                                                                    nullptr))
            return false;
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
        const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        HANDLE pipe = ::CreateNamedPipeW(name_.c_str(), openMode,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
                                         PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, &attributes);
        ::LocalFree(descriptor);
        if (pipe == INVALID_HANDLE_VALUE) return false;
        // next_ must be empty here, as a plain assignment would lose an instance it still held;
        // Accept calls this only then.
        next_.value = pipe;
        return true;
    }

    // The client's identity from its own token, taken while this thread stands in for it.
    std::optional<std::string> RefusalOf(HANDLE pipe) {
        if (!::ImpersonateNamedPipeClient(pipe))
            return ErrorText("the client's identity cannot be taken", ::GetLastError());
        HANDLE token = nullptr;
        // TRUE has the access check made as the service process and not as the client. This is
        // needed because the client allows identification only, a level at which the thread could
        // not open the token as the client.
        const BOOL opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
        // Kept before RevertToSelf, which may change it. The thread must return to its own
        // identity before any further return, or the service would go on working as the client.
        const DWORD openError = ::GetLastError();
        ::RevertToSelf();
        if (!opened) return ErrorText("the client's token cannot be read", openError);
        Handle held(token);
        // One match is enough. Where the group does not exist groupSid_ is empty, and SYSTEM and
        // the Administrators remain.
        if (TokenHas(token, systemSid_) || TokenHas(token, adminsSid_) || TokenHas(token, groupSid_))
            return std::nullopt;
        ULONG clientProcess = 0;
        ::GetNamedPipeClientProcessId(pipe, &clientProcess);
        return "the client process " + std::to_string(clientProcess) + " is not a member of the group " +
               access_.groupName;
    }

    void Refuse(HANDLE pipe, const std::string& why) {
        // Closes the instance on the way out; a refused client's pipe is not used again, and
        // Accept makes a fresh one.
        Handle held(pipe);
        if (!access_.refusalBytes.empty()) {
            // A bounded wait: a client that does not read loses the refusal, not the listener.
            OVERLAPPED overlapped{};
            Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
            overlapped.hEvent = event.value;
            if (::WriteFile(pipe, access_.refusalBytes.data(), static_cast<DWORD>(access_.refusalBytes.size()), nullptr,
                            &overlapped) ||
                ::GetLastError() == ERROR_IO_PENDING) {
                // After one second the write is cancelled. The blocking GetOverlappedResult that
                // follows holds the function until the system has let go of overlapped and the
                // event, which live in this block.
                if (::WaitForSingleObject(event.value, 1000) != WAIT_OBJECT_0) ::CancelIoEx(pipe, &overlapped);
                DWORD ignored = 0;
                ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
            }
        }
        ::DisconnectNamedPipe(pipe);
        if (access_.onRefused) access_.onRefused(why);
    }

    std::wstring name_;
    ChannelAccess access_;
    std::wstring sddl_;
    std::vector<BYTE> groupSid_;
    std::vector<BYTE> systemSid_;
    std::vector<BYTE> adminsSid_;
    // The instance waiting for a client, or null between handing one over and the next Accept.
    // While it is null, clients find the connected instances busy and have to wait.
    Handle next_;
    Handle connectEvent_;
    Handle stopEvent_;
    std::atomic<bool> stopped_{false};
};

// The process id of the running service `serviceName`, or nothing.
std::optional<DWORD> ServiceProcess(const std::wstring& serviceName, std::string& error) {
    // Here and for the service below only the rights to connect and to query are asked for, so
    // that an ordinary account's window can make this check.
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        error = ErrorText("the service manager cannot be reached", ::GetLastError());
        return std::nullopt;
    }
    SC_HANDLE service = ::OpenServiceW(manager, serviceName.c_str(), SERVICE_QUERY_STATUS);
    std::optional<DWORD> process;
    if (!service) {
        error = ErrorText("the service " + Narrow(serviceName) + " cannot be opened", ::GetLastError());
    } else {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        // The process id counts only in the running state; a service that is still starting or
        // already stopping gives nothing and an error text.
        if (::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                                   &needed) &&
            status.dwCurrentState == SERVICE_RUNNING)
            process = status.dwProcessId;
        else
            error = "the service " + Narrow(serviceName) + " is not running";
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
    return process;
}

}  // namespace

std::string ChannelAddress(const std::string& /*runtimeFolder*/) { return "\\\\.\\pipe\\YingceHelper"; }

std::unique_ptr<ChannelListener> ListenOnChannel(const std::string& address, const ChannelAccess& access,
                                                 std::string& error) {
    const std::wstring name = Widen(address);
    // If the group is unknown, listening still succeeds, with a pipe open to SYSTEM and
    // Administrators alone.
    const std::wstring sddl = PipeSddl(AccountSid(access.groupName));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        error = ErrorText("the pipe's security descriptor cannot be made", ::GetLastError());
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The first instance: a pipe of that name made by anyone else before makes this fail.
    HANDLE first =
        ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
                           65536, 65536, 0, &attributes);
    // Kept before the descriptor is freed, as that call may change the last error.
    const DWORD createError = ::GetLastError();
    ::LocalFree(descriptor);
    if (first == INVALID_HANDLE_VALUE) {
        error = ErrorText("the pipe " + address + " cannot be made (another process holds it?)", createError);
        return nullptr;
    }
    // The listener takes over the first instance and the access list text, from which it makes the
    // later ones.
    return std::make_unique<PipeListener>(name, access, sddl, first);
}

std::unique_ptr<ChannelConnection> ConnectToChannel(const std::string& address, const std::string& serviceName,
                                                    std::string& error, bool* accessDenied) {
    const std::wstring name = Widen(address);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // Two attempts, because the service may be between two instances. ERROR_PIPE_BUSY at the first
    // one leads to a wait of up to 2 seconds for a free instance; another client may still take it
    // before the second attempt.
    for (int attempt = 0; attempt < 2 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        // Identification only: the server learns who connects but can never act as the window.
        pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PIPE_BUSY) ::WaitNamedPipeW(name.c_str(), 2000);
    }
    if (pipe == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (accessDenied) *accessDenied = code == ERROR_ACCESS_DENIED;
        error = ErrorText(address, code);
        return nullptr;
    }
    // Closes the pipe on each failed check below; only the last line releases it to the
    // connection.
    Handle held(pipe);
    if (!serviceName.empty()) {
        ULONG server = 0;
        if (!::GetNamedPipeServerProcessId(pipe, &server)) {
            error = ErrorText("the pipe's server process cannot be read", ::GetLastError());
            return nullptr;
        }
        // The check comes before the caller can send a byte. If process 4242 holds the pipe while
        // the service runs as 1200, the caller gets null and an error naming 4242.
        const std::optional<DWORD> service = ServiceProcess(Widen(serviceName), error);
        if (!service) return nullptr;
        if (*service != server) {
            error = "the pipe " + address + " is held by process " + std::to_string(server) + ", not by the service " +
                    serviceName;
            return nullptr;
        }
    }
    return std::make_unique<PipeConnection>(held.Release());
}

}  // namespace platform
