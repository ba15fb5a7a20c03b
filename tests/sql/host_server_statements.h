// A fixture for the statements a host server answers: the strict fake of
// the server and of the client's handler, and a table runner that checks
// what each statement asked of both.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/process/fake_client_handler.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {

class HostServerStatements : public SqlDifferential {
protected:
    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;

    struct CallCase {
        char const* text;
        std::vector<std::string> server;  // the calls the server gets
        std::vector<std::string> client;  // and the client handler
    };
    // Runs each statement for a client that may administer the server; each
    // must succeed with exactly its calls.
    void ExpectCalls(std::vector<CallCase> const& cases) {
        client.mServer = &server;
        orx::test::ClientScope scope(&client);
        for (CallCase const& c : cases) {
            SCOPED_TRACE(c.text);
            server.mCalls.clear();
            client.mCalls.clear();
            EXPECT_EQ(ExecOurs(c.text), 0u);
            EXPECT_EQ(server.mCalls, c.server);
            EXPECT_EQ(client.mCalls, c.client);
        }
    }
};

}  // namespace orx::zsql::test
