#pragma once
// Alarm mails as mail programs expect them: Date, Message-ID, From, To, an
// RFC 2047 subject and a UTF-8 body, so names like "Kühlraum" arrive readable.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TMailMessage {
  QString from;
  QStringList to;
  QString subject;
  QString body;
};

// Addresses from an alarm contact list ("a@b; c@d, e@f"); entries that
// could smuggle SMTP commands or headers, or need more than ASCII, are left out.
QStringList MailAddresses(const QString& list);

// The header value as is when it is plain printable ASCII, otherwise as
// encoded words of at most 75 characters, folded onto continuation lines.
QByteArray EncodedHeaderText(const QString& text);

// A new "<…@domain>" identifier; the domain is the sender's.
QByteArray NewMessageId(const QString& from);

// The whole message, CR LF line ends; the body base64 coded, so it is plain
// ASCII whatever the text and the server.
QByteArray MailText(const TMailMessage& message, const QDateTime& date, const QByteArray& messageId);
