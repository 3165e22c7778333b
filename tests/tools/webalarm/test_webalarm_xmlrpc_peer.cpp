// sondel-webalarm against Python's standard XML-RPC server: a fault's code
// and string are shown, and answers that are not the service's XML-RPC are
// named, each with its exit code.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"
#include "tests/support/webalarmserviceprocess.h"

namespace {

// Serves every path; the first path segment picks the answer.
constexpr char kPeer[] = R"py(
import sys, xmlrpc.client
from xmlrpc.server import SimpleXMLRPCServer, SimpleXMLRPCRequestHandler

class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ()
    def do_POST(self):
        shape = self.path.split('/')[1]
        if shape == 'fault':
            return super().do_POST()
        self.rfile.read(int(self.headers.get('content-length', 0)))
        if shape == 'error500':
            return self.send_error(500)
        body = {
            'html': b'<!DOCTYPE html><html><head><title>Service Unavailable</title></head><body>down</body></html>',
            'empty': b'',
            'scalar': xmlrpc.client.dumps(('AG_RPC_OK',), methodresponse=True).encode(),
            'emptyarray': xmlrpc.client.dumps(([],), methodresponse=True).encode(),
        }[shape]
        self.send_response(200)
        self.send_header('Content-Type', 'text/html' if shape == 'html' else 'text/xml')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass

class Server(SimpleXMLRPCServer):
    def _marshaled_dispatch(self, data, dispatch_method=None, path=None):
        fault = xmlrpc.client.Fault(4, 'Too many <parameters> & more')
        return xmlrpc.client.dumps(fault, methodresponse=True).encode()

server = Server(('127.0.0.1', 0), requestHandler=Handler, logRequests=False)
print(server.server_address[1], flush=True)
server.serve_forever()
)py";

// Runs the Python peer as a child for each test; the first line it prints is the port it bound,
// with 0 asking the system for a free one.
class WebAlarmXmlRpcPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    fPeer.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPeer)});
    ASSERT_TRUE(fPeer.waitForStarted(30000)) << "python3 is needed";
    // The peer prints the port with flush=True, so the first readable data is that line.
    ASSERT_TRUE(fPeer.waitForReadyRead(30000)) << fPeer.readAllStandardError().toStdString();
    // Output that is not a number converts to 0 and fails the check below.
    fPort = fPeer.readLine().trimmed().toInt();
    ASSERT_GT(fPort, 0);
  }
  void TearDown() override {
    // serve_forever never returns, so the peer is killed and then reaped.
    fPeer.kill();
    fPeer.waitForFinished();
  }

  TIsolatedEnvironment fSettings;
  QProcess fPeer;
  int fPort = 0;
};

TEST_F(WebAlarmXmlRpcPeer, FaultsAndForeignAnswersAreShownPlainly) {
  struct TCase {
    const char* shape;
    int code;
    QStringList lines;  // each is in the output
  };
  // Only "fault" goes through real XML-RPC dispatch, whose overridden _marshaled_dispatch answers
  // every call with fault 4; its string holds < and &, and the output must show them decoded;
  // every other shape is a foreign answer and exits 3.
  const TCase cases[] = {
      {"fault",
       4,
       {"fault_code=4", "fault_string=Too many <parameters> & more",
        "failure=the server refused the call with XML-RPC fault 4: Too many <parameters> & more"}},
      {"html", 3, {"failure=the server answered with an HTML page (\"Service Unavailable\"), not XML-RPC"}},
      {"empty", 3, {"failure=the server's answer is empty, not XML-RPC"}},
      {"scalar", 3, {"failure=the server's XML-RPC answer is a single value, not the array of status and answer"}},
      {"emptyarray", 3, {"failure=the server's XML-RPC answer is an array of 0 value(s), not of status and answer"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.shape);
    const QString url = QStringLiteral("http://127.0.0.1:%1/%2").arg(fPort).arg(QLatin1String(c.shape));
    SetAlarmgateAccount(url, QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
    TToolRun run;
    run.timeoutMs = 60000;
    const TToolResult r = RunTool(QStringLiteral("sondel-webalarm"), {QStringLiteral("verify")}, run);
    EXPECT_EQ(r.exitCode, c.code) << r.out.toStdString() << r.err.toStdString();
    const QStringList out = r.out.split(u'\n');
    // Each expected line must match a whole output line, in any order.
    for (const QString& line : c.lines) EXPECT_TRUE(out.contains(line)) << r.out.toStdString();
    // No case may fall through to the list index error text that the tool prints when it has no
    // answer at all.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Response List Index Error"))) << r.out.toStdString();
  }

  // An HTTP error status is a failed transport.
  SetAlarmgateAccount(QStringLiteral("http://127.0.0.1:%1/error500").arg(fPort), QStringLiteral("ACME-1"),
                      QStringLiteral("s3cret"));
  // The error500 path answers with send_error(500), which the tool treats as a transport failure,
  // exit 3.
  const TToolResult r = RunTool(QStringLiteral("sondel-webalarm"), {QStringLiteral("verify")});
  EXPECT_EQ(r.exitCode, 3) << r.out.toStdString();
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("transport error="))) << r.out.toStdString();
}

}  // namespace
