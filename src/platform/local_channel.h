#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// One end of a connection of the local channel between the service and its windows: a
// byte stream. Read and Write may run on two threads at once; Close may come from any
// thread and ends a Read or Write blocked on the peer.
class ChannelConnection {
public:
    virtual ~ChannelConnection() = default;

    // Writes all bytes; false when the connection is lost or closed.
    virtual bool Write(const void* data, std::size_t size) = 0;
    // Reads what is there, waiting for at least one byte: the count, 0 when the peer has
    // closed (or Close was called), -1 on an error.
    virtual long Read(void* buffer, std::size_t size) = 0;
    virtual void Close() = 0;
};

// Who may attach: Linux a group name (its members, root and the service's own account);
// Windows a local group name (its members, SYSTEM and Administrators).
struct ChannelAccess {
    std::string groupName;
    // What a refused peer receives before its connection is closed.
    std::string refusalBytes;
    // Told of every refused peer (who it was and why), from the listener's thread.
    std::function<void(const std::string&)> onRefused;
};

// The listening end, in the service. Accept waits for the next peer the access rule lets in;
// refused peers are answered and closed inside it.
class ChannelListener {
public:
    virtual ~ChannelListener() = default;

    // The next admitted connection, or null once Stop was called (or on a lasting error).
    virtual std::unique_ptr<ChannelConnection> Accept() = 0;
    // Ends a waiting Accept and every later one; callable from any thread.
    virtual void Stop() = 0;
};

// The channel's address in the runtime folder: Linux `<folder>/channel.sock`; Windows the
// named pipe `\\.\pipe\YingceHelper` (the folder is not used).
std::string ChannelAddress(const std::string& runtimeFolder);

// Listens at `address`. Linux: a Unix stream socket made fresh (an old socket file is
// replaced only when nobody answers on it), mode 0660, group `access.groupName` where it
// exists; each peer checked by SO_PEERCRED. Windows: the first instance of the named pipe,
// remote clients refused, each client's token checked for the group. Null with `error` set
// when the address cannot be taken (another service listens there).
std::unique_ptr<ChannelListener> ListenOnChannel(const std::string& address, const ChannelAccess& access,
                                                 std::string& error);

// Connects to the service listening at `address`. Windows: only when the pipe's server
// process is the service `serviceName`'s (empty: no check, for tests). Null with `error`
// set when nobody listens or the server is not the service; `accessDenied` (where given) is
// set when the system refused this account (the socket's mode, the pipe's security).
std::unique_ptr<ChannelConnection> ConnectToChannel(const std::string& address, const std::string& serviceName,
                                                    std::string& error, bool* accessDenied = nullptr);

}  // namespace platform
