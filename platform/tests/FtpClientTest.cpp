/*
 * Tests FtpSession against an in-process FtpTestServer on a loopback address and a port the system
 * picks. The fixture gives each test a temporary root and a fresh session. The admin account is
 * rooted at scale, and the guest account at readonly has no write permission. Login builds
 * connection settings with a 5 s timeout. The tests cover byte-exact uploads and deletes, error
 * reports that omit the password, refusal of unsafe local files and remote names, active versus
 * passive data connections, and timeouts against a closed port or a silent listener.
 */
#include "platform/FtpClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Socket.h"
#include "platform/tests/support/FtpTestServer.h"
#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::FtpDataMode;
using testing::FtpTestAccount;
using testing::FtpTestServer;

// Every server, listener and client in these tests uses this loopback address.
constexpr const char* kAddress = "127.0.0.91";

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.Path() / "scale/preset");
    fs::create_directories(root_.Path() / "readonly");
    // Port 0 lets the server pick a free port, which Port() reads back.
    server_ = FtpTestServer::Start(kAddress, 0,
                                   {{"admin", "plovu", root_.Path() / "scale"},
                                    {"guest", "guest", root_.Path() / "readonly", "elr"}});
    ASSERT_NE(server_, nullptr);
    session_ = FtpSession::Create();
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    // The session is released first, while its server is still running.
    session_.reset();
    server_.reset();
  }
  FtpLogin Login(std::string user = "admin", std::string password = "plovu") const {
    return {kAddress, server_->Port(), std::move(user), std::move(password),
            std::chrono::milliseconds(5000)};
  }

  testsupport::TempDir root_;
  std::unique_ptr<FtpTestServer> server_;
  std::unique_ptr<FtpSession> session_;
};

TEST_F(FtpClientTest, StoresFilesAndBytesUnderTheirExactNamesAndDeletesThem) {
  ASSERT_TRUE(session_->Open(Login())) << session_->LastError();
  // The content mixes CR LF, a NUL and a 0xFF byte, so any text-mode conversion or C-string
  // truncation would change it; the explicit length 7 keeps the NUL.
  WriteFileBytes(root_.Path() / "local.csv", std::string("1,2\r\n\0\xff", 7));
  // Put in the login folder.
  ASSERT_TRUE(session_->PutFile(root_.Path() / "local.csv", "plu0uall.csv"))
      << session_->LastError();
  // The admin account is rooted at scale, so the login folder is root/scale.
  EXPECT_EQ(ReadFileBytes(root_.Path() / "scale/plu0uall.csv"), std::string("1,2\r\n\0\xff", 7));

  // An absolute folder; a name in ISO 8859-5 bytes (Хлеб) and a space arrive unchanged.
  ASSERT_TRUE(session_->ChangeDirectory("/preset/")) << session_->LastError();
  const std::string name = "\xC5\xDB\xD5\xD1 1.jpg";
  const uint8_t bytes[] = {0xFF, 0xD8, 0x00, 0x25, 0x2F, 0xFF, 0xD9};
  // Write sends bytes from memory, with no local file involved.
  ASSERT_TRUE(session_->Write(name, bytes)) << session_->LastError();
  EXPECT_EQ(ReadFileBytes(root_.Path() / "scale/preset" / name),
            std::string("\xFF\xD8\0%/\xFF\xD9", 7));

  // Delete works in the current folder; a file that is not there fails.
  ASSERT_TRUE(session_->Delete(name)) << session_->LastError();
  EXPECT_FALSE(fs::exists(root_.Path() / "scale/preset" / name));
  EXPECT_FALSE(session_->Delete(name));
  // A failed command leaves a nonzero LastErrorCode.
  EXPECT_NE(session_->LastErrorCode(), 0);
  // Delete acted only in the current folder; the earlier upload in the login folder is untouched.
  EXPECT_TRUE(fs::exists(root_.Path() / "scale/plu0uall.csv"));

  // Overwriting replaces the whole file.
  ASSERT_TRUE(session_->Write("a.bin", bytes));
  // A two-byte span over the same array shows that the seven earlier bytes are cut off, not partly
  // overwritten.
  ASSERT_TRUE(session_->Write("a.bin", std::span(bytes, 2)));
  EXPECT_EQ(ReadFileBytes(root_.Path() / "scale/preset/a.bin"), "\xFF\xD8");

  // The session can be closed and opened again.
  session_->Close();
  ASSERT_TRUE(session_->Open(Login()));
  // After reopening, the folder is the login folder again, so the bare name finds the first
  // upload.
  ASSERT_TRUE(session_->Delete("plu0uall.csv")) << session_->LastError();
  EXPECT_FALSE(fs::exists(root_.Path() / "scale/plu0uall.csv"));
}

TEST_F(FtpClientTest, FailuresAreReportedAndThePasswordIsNeverPrinted) {
  ::testing::internal::CaptureStderr();
  // With a wrong password, neither stderr nor LastError may contain it.
  EXPECT_FALSE(session_->Open(Login("admin", "wrong-secret")));
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("wrong-secret"), std::string::npos) << printed;
  EXPECT_EQ(session_->LastError().find("wrong-secret"), std::string::npos);
  EXPECT_NE(session_->LastErrorCode(), 0);

  ASSERT_TRUE(session_->Open(Login()));
  // /image_plu/ does not exist under the admin root, so the change fails.
  EXPECT_FALSE(session_->ChangeDirectory("/image_plu/"));
  // The folder stays what it was after a failed change.
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(session_->ChangeDirectory("/preset/"));
  // This failure must keep /preset/ as the folder, which the next write proves by landing in
  // preset.
  EXPECT_FALSE(session_->ChangeDirectory("/missing"));
  ASSERT_TRUE(session_->Write("x.bin", bytes));
  EXPECT_TRUE(fs::exists(root_.Path() / "scale/preset/x.bin"));

  EXPECT_FALSE(session_->PutFile(root_.Path() / "no-such-file.csv", "a.csv"));
  // Only a regular file is sent: a link to an endless device or a FIFO never.
  fs::create_symlink("/dev/zero", root_.Path() / "zero.csv");
  // Following the link would stream /dev/zero without end; the client refuses the file instead.
  EXPECT_FALSE(session_->PutFile(root_.Path() / "zero.csv", "a.csv"));
  ASSERT_EQ(::mkfifo((root_.Path() / "fifo.csv").c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears, so it is rejected too.
  EXPECT_FALSE(session_->PutFile(root_.Path() / "fifo.csv", "a.csv"));
  EXPECT_FALSE(fs::exists(root_.Path() / "scale/preset/a.csv"));

  // Names from import files never leave the folder or add a command.
  WriteFileBytes(root_.Path() / "scale/keep.csv", "keep");
  // A CR LF inside a name would end the command line and start a second command; such a name
  // fails, and keep.csv survives.
  EXPECT_FALSE(session_->Delete("x\r\nDELE /keep.csv"));
  // A leading .., a bare .. and a backslash all fail, so nothing is written outside the folder.
  EXPECT_FALSE(session_->Write("../x.bin", bytes));
  EXPECT_FALSE(session_->Write("..", bytes));
  EXPECT_FALSE(session_->Write("a\\b", bytes));
  EXPECT_FALSE(session_->ChangeDirectory("/preset\r\nDELE /keep.csv"));
  EXPECT_TRUE(fs::exists(root_.Path() / "scale/keep.csv"));
  EXPECT_FALSE(fs::exists(root_.Path() / "x.bin"));

  // A user without write permission: the server refuses the transfer.
  ASSERT_TRUE(session_->Open(Login("guest", "guest")));
  WriteFileBytes(root_.Path() / "local.csv", "x");
  EXPECT_FALSE(session_->PutFile(root_.Path() / "local.csv", "a.csv"));
  EXPECT_FALSE(session_->Write("b.bin", bytes));
  // LastFailureWasRefusal separates a server refusal from a connection failure; the closed-port
  // test checks the other side.
  EXPECT_TRUE(session_->LastFailureWasRefusal());
  EXPECT_FALSE(fs::exists(root_.Path() / "readonly/a.csv"));
  EXPECT_FALSE(fs::exists(root_.Path() / "readonly/b.bin"));
}

// A server that offers one kind of data connection serves the login that asks
// for that kind and refuses the other one's transfers.
TEST_F(FtpClientTest, ActiveAndPassiveLoginsUseTheirOwnDataConnections) {
  // serverTakes is the only data mode the server accepts; passiveWorks says whether a passive
  // login can then transfer.
  struct Case {
    FtpDataMode serverTakes;
    bool passiveWorks;
  };
  const uint8_t bytes[] = {7, 8, 9};
  for (const Case& c :
       {Case{FtpDataMode::kActiveOnly, false}, Case{FtpDataMode::kPassiveOnly, true}}) {
    auto server = FtpTestServer::Start(kAddress, 0, {{"admin", "plovu", root_.Path() / "scale"}},
                                       std::chrono::seconds(60), c.serverTakes);
    ASSERT_NE(server, nullptr);
    for (bool passive : {true, false}) {
      SCOPED_TRACE(std::string(passive ? "passive" : "active") + " login, server takes " +
                   (c.passiveWorks ? "passive" : "active"));
      FtpLogin login{kAddress, server->Port(), "admin", "plovu", std::chrono::milliseconds(5000),
                     passive};
      ASSERT_TRUE(session_->Open(login)) << session_->LastError();
      // The file is removed before each write, so whether it exists afterwards reflects only this
      // login.
      fs::remove(root_.Path() / "scale/mode.bin");
      // Both logins open, but the write succeeds only when the login's mode matches the one the
      // server takes.
      EXPECT_EQ(session_->Write("mode.bin", bytes), passive == c.passiveWorks)
          << session_->LastError();
      EXPECT_EQ(fs::exists(root_.Path() / "scale/mode.bin"), passive == c.passiveWorks);
      session_->Close();
    }
  }
}

TEST_F(FtpClientTest, AServerThatIsNotThereFailsWithinTheTimeout) {
  // A port that was free a moment ago: nothing listens there.
  std::string error;
  // Binding port 0 and then releasing the listener leaves a port that is free and unlistened for
  // the moment.
  auto listener = TcpListener::Listen(kAddress, 0, error);
  ASSERT_NE(listener, nullptr) << error;
  uint16_t port = listener->Port();
  listener.reset();
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(session_->Open({kAddress, port, "admin", "plovu", std::chrono::milliseconds(2000)}));
  // The 3 s bound leaves 1 s over the 2 s login timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // No server answered, so this is not a refusal.
  EXPECT_FALSE(session_->LastFailureWasRefusal());
  const uint8_t bytes[] = {1};
  // After the failed Open, Write fails as well.
  EXPECT_FALSE(session_->Write("x.bin", bytes));
}

TEST_F(FtpClientTest, AServerThatNeverAnswersFailsWithinTheTimeout) {
  // The kernel completes the connection; nobody ever sends the greeting.
  std::string error;
  // The listener is kept but Accept is never called, so Open can end only through its 1 s timeout.
  auto listener = TcpListener::Listen(kAddress, 0, error);
  ASSERT_NE(listener, nullptr) << error;
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(session_->Open(
      {kAddress, listener->Port(), "admin", "plovu", std::chrono::milliseconds(1000)}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

}  // namespace
}  // namespace platform
