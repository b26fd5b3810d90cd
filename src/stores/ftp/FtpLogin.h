#pragma once

class FtpClient;
struct FtpSettings;
struct SetupSettings;

// The FTP store's login, for a store run and for anything else that reads the store: the
// store's time-outs, TLS when setup.ini asks for it (never a quiet fall-back to plain FTP),
// the login with FEAT, and names in UTF-8 where the server offers it ("OPTS UTF8 ON", or
// the older spelling), else in code page 936. Throws what the client throws.
void LogInFtpStore(FtpClient& client, const FtpSettings& settings, const SetupSettings& setup);
