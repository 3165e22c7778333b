// sondel-webalarm: the web alarm calls from the shell.
//   sondel-webalarm [--server URL] COMMAND [options]
// Prints the answer's tags as name=value (or the failure); the exit codes are
// in kExitCodes below (and --help).
#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "common/webalarm/smtpprobe.h"
#include "common/webalarm/xmlrpccalls.h"
#include "nvlib/xmlrpc/nvhttppost.h"
#include "nvlib/xmlrpc/nvxmlrpc.h"
#include "platform/daynumber.h"
#include "platform/textformat.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

// Each exit status of main is one of these five; --help and --version also end with kDelivered.
constexpr int kDelivered = 0;
constexpr int kNotDelivered = 1;  // nothing sent: no server, passcode or field
constexpr int kBadArguments = 2;
constexpr int kTransportFailed = 3;  // no connection, HTTP error, or an answer that is not the service's
constexpr int kServerRefused = 4;    // the server answered: a fault, an error code, or res_code not AG_RPC_OK

// Appended to the --help description, so the numbers written here have to match the constants
// above by hand.
const char* const kExitCodes =
    "Exit status: 0 the call was delivered and accepted; 1 nothing was sent (no\n"
    "server, passcode or required field); 2 bad arguments; 3 the transport failed\n"
    "(no connection, HTTP error, time-out, or an answer that is not the service's\n"
    "XML-RPC); 4 the server refused the call (an XML-RPC fault, an AG_RPC_ERROR code,\n"
    "or res_code other than AG_RPC_OK).";

// The only commands main accepts; anything else is a usage error before BuildCall runs, and
// smtp-probe is handled before BuildCall is reached.
const QStringList kCommands = {QStringLiteral("verify"),      QStringLiteral("beacon"),
                               QStringLiteral("alarm-set"),   QStringLiteral("alarm-clear"),
                               QStringLiteral("alarm-query"), QStringLiteral("smtp-probe")};

// Thrown by the option readers inside BuildCall and caught in main, which turns the text into a
// usage error (exit through UsageError, not one of the codes above).
struct TArgError {
  QString Text;
};

// Gives 0 when the option is absent, so a missing --lo or --hi is sent as 0; a given but
// unreadable value such as "--lo abc" throws instead of falling back.
double NumberOption(const QCommandLineParser& aParser, const QString& aName) {
  double value = 0;
  if (aParser.isSet(aName) && !TryStrToFloat(aParser.value(aName), value))
    throw TArgError{QStringLiteral("--%1 needs a number").arg(aName)};
  return value;
}

// Gives aDefault when absent; a value that does not parse as a whole number, or lies outside
// aMin..aMax, throws, e.g. "--alert-type 300" gives "needs a whole number from 0 to 255".
int IntegerOption(const QCommandLineParser& aParser, const QString& aName, int aDefault, int aMin, int aMax) {
  if (!aParser.isSet(aName)) return aDefault;
  bool ok = false;
  const int value = aParser.value(aName).toInt(&ok);
  if (!ok || value < aMin || value > aMax)
    throw TArgError{QStringLiteral("--%1 needs a whole number from %2 to %3").arg(aName).arg(aMin).arg(aMax)};
  return value;
}

// Builds the call object for one command, filling only the fields that command sends; --sid and
// --bn fall back to the settings only when absent, so a given but empty value stays empty and is
// left for validation to catch.
std::unique_ptr<TNvXMLRPCYAML> BuildCall(const QString& aCommand, const QCommandLineParser& aParser) {
  const QString sid =
      aParser.isSet(QStringLiteral("sid")) ? aParser.value(QStringLiteral("sid")) : gSondelSettings->AlarmgateSID();
  const QString bn = aParser.isSet(QStringLiteral("bn")) ? aParser.value(QStringLiteral("bn"))
                                                         : gSondelSettings->AlarmgateBeaconName();
  const QString sn = aParser.value(QStringLiteral("sn"));
  // Read up front for every command, so a malformed --alert-type is a usage error even for verify
  // or beacon, which never use it.
  const int alertType = IntegerOption(aParser, QStringLiteral("alert-type"), kAlertTypeUnset, 0, 255);

  if (aCommand == QStringLiteral("verify")) {
    auto call = std::make_unique<TXMLRPCVerify>();
    call->SetSID(sid);
    return call;
  }
  if (aCommand == QStringLiteral("beacon")) {
    auto call = std::make_unique<TXMLRPCBeacon>();
    call->FSID = sid;
    call->FBN = bn;
    // FReceivers is replaced only when --receiver is given and otherwise keeps what the new call
    // holds, while FTransmitters is always assigned, an empty list when no --transmitter is given.
    if (aParser.isSet(QStringLiteral("receiver"))) call->FReceivers = aParser.values(QStringLiteral("receiver"));
    call->FTransmitters = aParser.values(QStringLiteral("transmitter"));
    return call;
  }
  if (aCommand == QStringLiteral("alarm-set")) {
    auto call = std::make_unique<TXMLRPCAlarmSet>();
    call->FSID = sid;
    call->FSN = sn;
    call->FBN = bn;
    call->Fname = aParser.value(QStringLiteral("name"));
    call->FRangeLo = NumberOption(aParser, QStringLiteral("lo"));
    call->FRangeHi = NumberOption(aParser, QStringLiteral("hi"));
    call->FCurrent = NumberOption(aParser, QStringLiteral("current"));
    // Accepts any 32-bit value, negative included, and defaults to 0 minutes.
    call->FElapsedMinutes = IntegerOption(aParser, QStringLiteral("elapsed"), 0, INT32_MIN, INT32_MAX);
    call->fAlertType = uint8_t(alertType);
    // Without --event-time the alarm happened now (local time); never the
    // day number 0 of 30 December 1899.
    call->fEventTime = Now();
    // An ISO string without an offset is read by Qt as local time, matching the local Now()
    // default above; an unreadable string throws rather than keeping Now().
    if (aParser.isSet(QStringLiteral("event-time"))) {
      const QDateTime t = QDateTime::fromString(aParser.value(QStringLiteral("event-time")), Qt::ISODate);
      if (!t.isValid()) throw TArgError{QStringLiteral("--event-time needs a date and time like 2024-03-01T14:30:00")};
      call->fEventTime = DayNumberFromQDateTime(t);
    }
    return call;
  }
  if (aCommand == QStringLiteral("alarm-clear")) {
    auto call = std::make_unique<TXMLRPCAlarmClear>();
    call->FSID = sid;
    call->FSN = sn;
    call->FBN = bn;
    call->FCurrent = NumberOption(aParser, QStringLiteral("current"));
    call->FAlertType = uint8_t(alertType);
    return call;
  }
  // Only alarm-query reaches here, because main has already rejected unknown commands and answered
  // smtp-probe itself.
  auto call = std::make_unique<TXMLRPCAlarmQuery>();
  call->FSID = sid;
  call->FSN = sn;
  call->FBN = bn;
  call->FAlertType = uint8_t(alertType);
  return call;
}

// The fields a call's validation asks for that are empty, named as the user
// gives them; empty when the call passes.
QStringList MissingFields(const QString& aCommand, const QCommandLineParser& aParser) {
  // Applies the same fallback as BuildCall, so "--sid ''" counts as missing even when AGSID is
  // set, and the messages match what the call actually held.
  QStringList missing;
  const bool sid = aParser.isSet(QStringLiteral("sid")) ? !aParser.value(QStringLiteral("sid")).isEmpty()
                                                        : !gSondelSettings->AlarmgateSID().isEmpty();
  const bool bn = aParser.isSet(QStringLiteral("bn")) ? !aParser.value(QStringLiteral("bn")).isEmpty()
                                                      : !gSondelSettings->AlarmgateBeaconName().isEmpty();
  if (!sid) missing << QStringLiteral("the subscriber (--sid or the AGSID setting)");
  if (aCommand == QStringLiteral("beacon") && !bn)
    missing << QStringLiteral("the beacon name (--bn or the AGBeaconName setting)");
  // Covers alarm-set, alarm-clear and alarm-query, which all send the serial number.
  if (aCommand.startsWith(QStringLiteral("alarm-")) && aParser.value(QStringLiteral("sn")).isEmpty())
    missing << QStringLiteral("the transmitter serial number (--sn)");
  // alarm-set may leave the alert type unset; the other two alarm calls need it given explicitly.
  if ((aCommand == QStringLiteral("alarm-clear") || aCommand == QStringLiteral("alarm-query")) &&
      !aParser.isSet(QStringLiteral("alert-type")))
    missing << QStringLiteral("the alert type (--alert-type)");
  return missing;
}

}  // namespace

// Order: parse, answer --help or --version, check the single command, open the settings, then
// either probe SMTP or build, deliver and report one XML-RPC call.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sondel-webalarm"));
  QTextStream out(stdout);
  QTextStream err(stderr);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral(
          "Calls the web alarm service.\nCommands: verify, beacon, alarm-set, alarm-clear, alarm-query, smtp-probe.\n"
          "Options not given come from the settings (AGSID, AGBeaconName, AGServers, AGPass, SMTPHost).\n") +
      QString::fromLatin1(kExitCodes));
  parser.addHelpOption();
  parser.addVersionOption();
  QCoreApplication::setApplicationVersion(SuiteVersion());
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The call to make."));
  parser.addOptions({
      {QStringLiteral("server"), QStringLiteral("Alarm server address (default: first entry of AGServers)."),
       QStringLiteral("URL")},
      {QStringLiteral("sid"),
       QStringLiteral("Subscriber identifier (default: AGSID); sets the request's and the envelope's subscriber."),
       QStringLiteral("S")},
      {QStringLiteral("passcode"),
       QStringLiteral("Passcode of this call only, not stored (default: SONDEL_AGPASS from the environment, "
                      "then AGPass). The environment keeps it out of the process list."),
       QStringLiteral("P")},
      {QStringLiteral("bn"), QStringLiteral("Beacon (system) name (default: AGBeaconName)."), QStringLiteral("NAME")},
      {QStringLiteral("sn"), QStringLiteral("Transmitter serial number."), QStringLiteral("SERIAL")},
      {QStringLiteral("alert-type"), QStringLiteral("Alert type 0-255 (2 temperature, 3 humidity, 9 voltage)."),
       QStringLiteral("N")},
      {QStringLiteral("receiver"), QStringLiteral("Receiver of a beacon (repeatable)."), QStringLiteral("R")},
      {QStringLiteral("transmitter"), QStringLiteral("Transmitter line of a beacon (repeatable)."),
       QStringLiteral("T")},
      {QStringLiteral("name"), QStringLiteral("Transmitter name of an alarm."), QStringLiteral("TEXT")},
      {QStringLiteral("lo"), QStringLiteral("Lower limit of the range."), QStringLiteral("X")},
      {QStringLiteral("hi"), QStringLiteral("Upper limit of the range."), QStringLiteral("Y")},
      {QStringLiteral("current"), QStringLiteral("Current value."), QStringLiteral("V")},
      {QStringLiteral("elapsed"), QStringLiteral("Minutes the condition has lasted."), QStringLiteral("M")},
      {QStringLiteral("event-time"), QStringLiteral("Event time of an alarm (ISO date and time, local; default: now)."),
       QStringLiteral("T")},
  });
  const QString program = QStringLiteral("sondel-webalarm");
  if (!parser.parse(app.arguments())) return UsageError(program, parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) {
    // The program's name, not the path it was started by (the manual page shows this text).
    out << parser.helpText().replace(app.arguments().constFirst(), QStringLiteral("sondel-webalarm"));
    return kDelivered;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    out << program << ' ' << SuiteVersion() << '\n';
    return kDelivered;
  }
  const QStringList positional = parser.positionalArguments();
  // Exactly one positional argument is allowed, so "verify beacon" is rejected as well as an
  // unknown word.
  if (positional.size() != 1 || !kCommands.contains(positional.first()))
    return UsageError(program, QStringLiteral("expected one command: ") + kCommands.join(QStringLiteral(", ")));
  const QString command = positional.first();
  // Every read of gSondelSettings below comes after this object is made, and it stays alive until
  // main returns.
  TSondelSettingsScope settings;

  if (command == QStringLiteral("smtp-probe")) {
    const TSmtpSettings server = ReadSmtpSettings(*gSondelSettings);
    QString text;
    bool reached = false;
    // text holds the greeting on success or the error otherwise, and reached separates "never
    // connected" from a failure after connecting; CR-LF pairs become " / " so a multi-line
    // greeting stays one name=value line.
    const bool ok = ProbeSMTPServer(server, text, &reached);
    if (ok)
      out << "greeting=" << text.replace(QStringLiteral("\r\n"), QStringLiteral(" / ")) << "\n";
    else if (!reached)
      out << "failure=no connection to the SMTP server \"" << server.host << "\" on port " << server.port << ": "
          << text << "\n";
    else
      out << "failure=" << text << "\n";
    // Any probe failure gives 1, whether or not the server was reached; codes 3 and 4 are never
    // used here.
    return ok ? kDelivered : kNotDelivered;
  }

  std::unique_ptr<TNvXMLRPCYAML> call;
  try {
    call = BuildCall(command, parser);
  } catch (const TArgError& e) {
    return UsageError(program, e.Text);
  }
  // Only an explicit --sid overrides the envelope; otherwise the call keeps whatever envelope
  // subscriber it was built with.
  if (parser.isSet(QStringLiteral("sid"))) call->SetEnvelopeSID(parser.value(QStringLiteral("sid")));
  // The passcode comes from --passcode first, then SONDEL_AGPASS; with neither, no passcode is set
  // on the call here.
  if (parser.isSet(QStringLiteral("passcode")))
    call->SetPasscode(parser.value(QStringLiteral("passcode")));
  else if (qEnvironmentVariableIsSet("SONDEL_AGPASS"))
    call->SetPasscode(qEnvironmentVariable("SONDEL_AGPASS"));
  // Used below to decide whether an empty AGPass can explain why nothing was sent.
  const bool oneOffPasscode = parser.isSet(QStringLiteral("passcode")) || qEnvironmentVariableIsSet("SONDEL_AGPASS");

  bool delivered = false;
  try {
    // An absent --server passes an empty string to Deliver.
    delivered = call->Deliver(parser.value(QStringLiteral("server")));
  } catch (const std::exception& e) {
    out << "transport error=" << QString::fromLocal8Bit(e.what()) << "\n";
    return kTransportFailed;
  }
  // Tags are printed first so that each failure report below follows whatever the server did
  // answer.
  for (const QString& tag : call->Tags()) out << tag << "\n";
  // An XML-RPC fault takes precedence over every other failure and gives 4.
  if (!delivered && call->Fault()) {
    out << "fault_code=" << call->Fault()->faultCode << "\n";
    out << "fault_string=" << call->Fault()->faultString << "\n";
    out << "failure=the server refused the call with XML-RPC fault " << call->Fault()->faultCode << ": "
        << call->Fault()->faultString << "\n";
    return kServerRefused;
  }
  // An answer that could not be taken as the service's gives 3.
  if (!delivered && !call->AnswerProblem().isEmpty()) {
    out << "failure=" << call->AnswerProblem() << "\n";
    return kTransportFailed;
  }
  if (!delivered) {
    // Validate is run again here only to tell a refused call apart from one that passed and still
    // went nowhere.
    const bool refused = !call->Validate();  // the call's own check, before any sending
    // Checked in order: no tags, status or response at all means no server was tried; no tags with
    // a valid call, no one-off passcode and an empty AGPass means the passcode was missing;
    // otherwise the transport status is shown.
    if (call->Tags().isEmpty() && call->TransportStatus().isEmpty() && call->ResponseList().isEmpty())
      out << "failure=no alarm server configured (AGServers is empty)\n";
    else if (call->Tags().isEmpty() && !refused && !oneOffPasscode && gSondelSettings->AlarmgatePass().isEmpty())
      out << "failure=no passcode configured (AGPass is empty); nothing was sent\n";
    else if (call->Tags().isEmpty())
      out << "status=" << call->TransportStatus() << "\n";
    if (refused)  // name what the call lacks, not only that it was refused
      for (const QString& field : MissingFields(command, parser)) out << "missing=" << field << "\n";
    // Raw response lines are numbered from 0, e.g. response0=, response1=.
    for (int i = 0; i < call->ResponseList().size(); ++i)
      out << "response" << i << "=" << call->ResponseList().at(i) << "\n";
  }
  if (delivered) return kDelivered;
  // Answered, but not with success: an application error or a res_code.
  const bool answered = !call->Tags().isEmpty() ||
                        (!call->ResponseList().isEmpty() && call->ResponseList().first() != NvXMLRPC::kIndexError);
  return answered ? kServerRefused : kNotDelivered;
}
