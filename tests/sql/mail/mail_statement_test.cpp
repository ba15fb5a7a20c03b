// MAIL against a small SMTP server of the test's own on the loopback
// address: a message with its attachments arrives whole; each refusal is
// made before the server is reached, so nothing arrives; a server that is
// not there is a coded error.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel/process/fake_client_handler.h"
#include "sql/sql_differential.h"
#include "expressions/parameter_def.h"
#include "zshared/system/kernel_mode.h"

namespace orx::zsql::test {
namespace {

// One SMTP exchange at a time on 127.0.0.1: it takes every message and
// keeps its envelope and its data. Bounded: each read waits 10 s at most.
class SmtpSink {
public:
    // Port 0 lets the system pick a free port, which getsockname reads back after the bind. The
    // socket already listens when the thread starts and the constructor returns, so a client may
    // connect at once: its connection waits in the backlog until Serve accepts it.
    SmtpSink() {
        mListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListen, 4);
        socklen_t length = sizeof address;
        getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    // Serve looks at the flag only between connections, so a conversation under way is finished
    // first; an idle thread sees it within one 50 ms poll. The join comes before the close so that
    // the thread never polls or accepts on a closed descriptor.
    ~SmtpSink() {
        mStop = true;
        mThread.join();
        close(mListen);
    }
    int get_Port() const { return mPort; }
    // Returns a copy made under the lock, since the serving thread may append while a test reads.
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages;
    }
    std::vector<std::string> Envelopes() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEnvelopes;
    }

private:
    void Serve() {
        while (!mStop) {
            pollfd p{mListen, POLLIN, 0};
            // The short wait is what lets the loop look at mStop again; a blocking accept would
            // keep the destructor's join waiting for a client that never comes.
            if (poll(&p, 1, 50) <= 0) continue;
            int const c = accept(mListen, nullptr, nullptr);
            if (c < 0) continue;
            // A read that times out returns -1, so Line gives false and Talk ends. A client that
            // falls silent thus cannot hold up the join for good.
            timeval timeout{10, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            Talk(c);
            close(c);
        }
    }
    static void Say(int c, std::string const& line) { (void)!write(c, line.data(), line.size()); }
    // The next line without its CRLF; false at the end of the connection.
    bool Line(int c, std::string& buffer, std::string& line) {
        // Bytes past the line stay in the buffer for the next call, so several lines in one read,
        // or one line split over two, come out right. The caller must pass the same buffer for the
        // whole connection, message data included. A last line without its CRLF is dropped.
        while (true) {
            std::size_t const end = buffer.find("\r\n");
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            ssize_t const n = read(c, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The server speaks first, then answers each command by its first four characters, in upper
    // case only. Unknown commands get a 250 too, so that the client goes on; an empty line also
    // ends up there.
    void Talk(int c) {
        Say(c, "220 sink ESMTP\r\n");
        std::string buffer, line;
        while (Line(c, buffer, line)) {
            std::string const verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "HELO") {
                // The hyphen after the first 250 says that another line follows, the blank after
                // the second that it is the last. Neither SSL nor a login is offered.
                Say(c, "250-sink\r\n250 8BITMIME\r\n");
            } else if (verb == "MAIL" || verb == "RCPT") {
                std::lock_guard<std::mutex> lock(mMutex);
                // Senders and recipients share one list in the order they arrive: a message to two
                // addresses adds three entries, the MAIL line first.
                mEnvelopes.push_back(line);
                Say(c, "250 OK\r\n");
            } else if (verb == "DATA") {
                Say(c, "354 go on\r\n");
                // A line of a single dot ends the data. The client doubles a dot that begins a
                // line, so one is taken off again: "..x" is kept as ".x". Lines are joined with a
                // bare "\n", which is why PartNamed looks for "\n\n" and not for CRLFs.
                std::string data;
                while (Line(c, buffer, line) && line != ".") data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\n";
                {
                    // Stored before the 250 goes out, so a client that has its answer finds the
                    // message in Messages() already.
                    std::lock_guard<std::mutex> lock(mMutex);
                    mMessages.push_back(data);
                }
                Say(c, "250 taken\r\n");
            } else if (verb == "QUIT") {
                Say(c, "221 bye\r\n");
                return;
            } else {
                Say(c, "250 OK\r\n");
            }
        }
    }

    int mListen = -1;
    int mPort = 0;
    // Set by the thread that destroys the sink and read by the serving one, hence atomic.
    std::atomic<bool> mStop{false};
    // Started in the constructor's body and not in an initializer, because the mutex and the lists
    // declared below must exist before Serve can use them.
    std::thread mThread;
    std::mutex mMutex;
    std::vector<std::string> mMessages, mEnvelopes;
};

// Each digit shifts in 6 bits, and a byte is taken off the top once 8 are there. "QQ==" gives 16,
// then 16 * 64 + 16 = 1040 with 12 bits; 1040 >> 4 is 65, 'A', and the 4 bits left over are
// dropped. Line breaks and '=' are no digits and are skipped.
std::string Base64Decode(std::string const& text) {
    static std::string const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char ch : text) {
        std::size_t const d = digits.find(ch);
        if (d == std::string::npos) continue;
        value = (value << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// The base64 body of the MIME part whose headers name the file.
std::string PartNamed(std::string const& message, std::string const& name) {
    // The first blank line after the file name ends the part's headers, and "\n--" begins the next
    // boundary; base64 has no '-', so the body cannot hold one. A missing part returns a text that
    // shows up in the failed comparison.
    std::size_t const at = message.find("filename=\"" + name + "\"");
    if (at == std::string::npos) return "<no part " + name + ">";
    std::size_t const start = message.find("\n\n", at);
    std::size_t const end = message.find("\n--", start);
    return Base64Decode(message.substr(start + 2, end - start - 2));
}

class MailStatement : public SqlDifferential {
protected:
    std::string Write(std::string const& name, std::string const& bytes) {
        std::string const path = (folder->path() / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before its path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Mail(std::string const& parts, int port) {
        return "__MAIL __FROM 'sender@example.org' __TO 'a@example.org, b@example.org' " + parts +
               " __SMTP '127.0.0.1' __PORT " + std::to_string(port) + " __TIMEOUT 10";
    }
};

TEST_F(MailStatement, AMessageWithAttachmentsArrivesWhole) {
    SmtpSink sink;
    // A fixed seed gives the same bytes on each run. 3001 is 3 * 1000 + 1, so the encoded file
    // ends in a padded group. The text file has a line of a lone dot, which would end the data
    // early if it were sent as it stands.
    std::mt19937 rng(7);
    std::string binary(3001, '\0');
    for (char& b : binary) b = static_cast<char>(rng() & 0xFF);
    std::string const text = "line one\nline two\n.\n";
    std::string const a = Write("data.bin", binary);
    std::string const b = Write("notes.txt", text);
    ASSERT_EQ(ExecOurs(Mail("__SUBJECT 'Monthly figures' __BODY 'See the files.' __ATTACH '" + a + "' AS 'figures.bin', '" +
                                b + "' AS 'notes.txt'",
                            sink.get_Port())),
              0u);
    ASSERT_EQ(sink.Messages().size(), 1u);
    std::string const message = sink.Messages()[0];
    EXPECT_NE(message.find("Subject: Monthly figures"), std::string::npos) << message;
    EXPECT_NE(message.find("From: sender@example.org"), std::string::npos);
    EXPECT_NE(message.find("To: a@example.org, b@example.org"), std::string::npos);
    EXPECT_NE(message.find("See the files."), std::string::npos);
    EXPECT_EQ(PartNamed(message, "figures.bin"), binary);
    EXPECT_EQ(PartNamed(message, "notes.txt"), text);
    std::vector<std::string> const envelopes = sink.Envelopes();
    // One sender and two recipients. The sender is compared by its beginning only, since
    // parameters may follow the address; the recipients are compared whole, which also shows that
    // the blank after the comma is gone.
    ASSERT_EQ(envelopes.size(), 3u);
    EXPECT_EQ(envelopes[0].rfind("MAIL FROM:<sender@example.org>", 0), 0u) << envelopes[0];
    EXPECT_EQ(envelopes[1], "RCPT TO:<a@example.org>");
    EXPECT_EQ(envelopes[2], "RCPT TO:<b@example.org>");
    // Without a subject or a body, and the parts through variables.
    ASSERT_EQ(ExecOurs("SET @to = 'c@example.org'"), 0u) << "variables";
    ASSERT_EQ(ExecOurs("__MAIL __FROM 'f@example.org' __TO @to __SUBJECT '' __BODY '' __SMTP '127.0.0.1' __PORT " +
                       std::to_string(sink.get_Port())),
              0u);
    ASSERT_EQ(sink.Messages().size(), 2u);
    EXPECT_EQ(sink.Messages()[1].find("Subject:"), std::string::npos);
}

TEST_F(MailStatement, RefusalsSendNothing) {
    SmtpSink sink;
    std::string const port = std::to_string(sink.get_Port());
    std::string const head = "__MAIL __FROM 'f@x.org' __TO 't@x.org' __SUBJECT 's' __BODY 'b' ";
    // Apart from the two cases with a bad port number, the one with an empty server and the one
    // with no port number, each statement names the sink's real port, so a message let through
    // would arrive and fail the last check.
    struct Case {
        std::string text;
        std::uint32_t code;
    } const cases[] = {
        {"__MAIL __FROM 'f@x.org' __TO '' __SUBJECT 's' __BODY 'b' __SMTP '127.0.0.1' __PORT " + port, 0x55503},
        {"__MAIL __FROM '' __TO 't@x.org' __SUBJECT 's' __BODY 'b' __SMTP '127.0.0.1' __PORT " + port, 0x55503},
        {head + "__SMTP '' __PORT " + port, 0x55503},
        {head + "__SMTP '127.0.0.1' __PORT 0", 0x55503},
        {head + "__SMTP '127.0.0.1' __PORT 70000", 0x55503},
        {"__MAIL __FROM 'f@x.org' __TO 't@x.org\nBcc: all@x.org' __SUBJECT 's' __BODY 'b' __SMTP '127.0.0.1' __PORT " + port,
         0x55503},
        {"__MAIL __FROM 'f@x.org' __TO 't@x.org' __SUBJECT 's\r\nBcc: all@x.org' __BODY 'b' __SMTP '127.0.0.1' __PORT " +
             port,
         0x55503},
        {head + "__ATTACH '' AS 'n' __SMTP '127.0.0.1' __PORT " + port, 0x55503},
        {head + "__ATTACH '/etc/hostname' AS '' __SMTP '127.0.0.1' __PORT " + port, 0x55503},
        // A login without SSL would send the password in the clear.
        {head + "__SMTP '127.0.0.1' __PORT " + port + " __USER 'u' __PASSWORD 'secret'", 0x55503},
        {head + "__ATTACH '/nonexistent/file' AS 'n' __SMTP '127.0.0.1' __PORT " + port, 0x54502},
        {head + "__SMTP '127.0.0.1' __PORT", 0x71000},
    };
    for (Case const& c : cases) EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(MailStatement, AServerThatIsNotThereIsACodedError) {
    int port = 0;
    {
        // The sink lives just long enough to learn a port; its destructor closes the listening
        // socket, so the statement finds nobody there.
        SmtpSink gone;
        port = gone.get_Port();
    }
    EXPECT_EQ(ExecOurs(Mail("__SUBJECT 's' __BODY 'b'", port)), 0x54502u);
}

TEST_F(MailStatement, AFailureRecordsTheStatementWithoutItsPassword) {
    int port = 0;
    {
        SmtpSink gone;
        port = gone.get_Port();
    }
    // The doubled quote checks that the whole literal is masked and not just the part up to the
    // first inner quote. The keyword keeps its odd case and its two blanks, and the clause after
    // it stays. SSL is on, so the login is not refused and the failure comes from the connection.
    std::string const text = Mail("__SUBJECT 's' __BODY 'b'", port) + " __USER 'u' __PassWord  'it''s secret' __SSL TRUE";
    EXPECT_EQ(ExecOurs(text), 0x54502u);
    smart_ptr<I_ENode> recorded = GetSystemVariable(nullptr, String("@@LastErrorQuery"));
    ASSERT_TRUE(recorded);
    std::string const kept = recorded->str_val(0, -1)->toUtf8();
    EXPECT_EQ(kept.find("secret"), std::string::npos) << kept;
    EXPECT_NE(kept.find("__PassWord  '***' __SSL TRUE"), std::string::npos) << kept;
}

TEST_F(MailStatement, UnderAHostServerTheClientNeedsTheRight) {
    SmtpSink sink;
    // The flag is global: the destructor puts it back however the test ends, or later tests would
    // run in server mode.
    struct ServerMode {
        ServerMode() { gKernelInServerMode = true; }
        ~ServerMode() { gKernelInServerMode = false; }
    } serverMode;
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    client.mMailAllowed = false;
    EXPECT_EQ(ExecOurs(Mail("__SUBJECT 's' __BODY 'b'", sink.get_Port())), 0x82519u);
    client.mMailAllowed = true;
    // The right to send mail does not cover attachments: the same client is refused with one and,
    // below, served without it.
    EXPECT_EQ(ExecOurs(Mail("__SUBJECT 's' __BODY 'b' __ATTACH '/etc/hostname' AS 'h'", sink.get_Port())), 0x82519u);
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_EQ(ExecOurs(Mail("__SUBJECT 's' __BODY 'b'", sink.get_Port())), 0u);
    EXPECT_EQ(sink.Messages().size(), 1u);
}

}  // namespace
}  // namespace orx::zsql::test
