#pragma once

#include <QString>

// FreeTDS 1.3 reads a CA file only from freetds.conf, and only for a connection that names a
// server section of it (Servername=): a connection string with SERVER= reads no file at all,
// and the string itself has no attribute for it. So a FreeTDS login whose server certificate
// is to be checked goes through a section of the program's own freetds.conf, which holds the
// server's host, port or instance, the encryption and the CA file.

// The section text for a server written "host", "host,port" or "host\instance".
// Throws AppError when a value cannot be written into freetds.conf (a line break, "#", ";",
// "[" or "]"), naming the setting, or when the CA file is not a readable file.
QString FreeTdsSectionText(const QString& sectionName, const QString& server, const QString& caFile, bool encrypt);

// The name of a section of the program's freetds.conf for that server and CA file, added the
// first time it is asked for. The file lives in a private temporary folder for the life of
// the process; FREETDSCONF names it from the first call on (set once, before the driver reads
// it). Throws AppError as above, and when FREETDSCONF already names another file (its
// sections would be lost).
QString FreeTdsServerSection(const QString& server, const QString& caFile, bool encrypt);
