#pragma once

#include <QString>
#include <optional>

namespace marking::central {

// Central reporting of this station, from the settings store
// ("Marking Program" / "CentralReport"). With no Url it is off and nothing
// of it runs or writes anywhere.
struct Settings {
    QString url;       // "Url": postgresql://user[:password]@host[:port]/database
    QString stationId; // "StationId": this station's name in the central table

    bool Enabled() const { return !url.trimmed().isEmpty(); }
};

// The host name of this computer: StationId when none is set.
QString DefaultStationId();

// Reads "CentralReport/Url" and "CentralReport/StationId".
Settings ReadSettings();

// Where the central database is. Without a password in the Url libpq takes it
// from its password file (~/.pgpass, or the file $PGPASSFILE names).
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString sslMode; // "?sslmode=..." of the Url, empty for libpq's default

    // "user@host:port/database": what messages and the log name. Never the password.
    QString Display() const;
};

// Parses a Url (scheme postgresql:// or postgres://). On failure returns
// nothing and puts a Korean reason into *error; the reason never holds the
// password.
std::optional<ServerAddress> ParseUrl(const QString& url, QString* error);

} // namespace marking::central
