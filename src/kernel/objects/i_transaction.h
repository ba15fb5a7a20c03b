// Transactions and their logs are implemented outside the library; the
// kernel only holds them (a database's list of open transactions, the
// current transaction of the database layer).
#pragma once

#include "zshared/system/i_unknown.h"

namespace orx {

class I_Transaction : public I_Unknown {
public:
    ~I_Transaction() override = default;
};

class I_TransactionLog : public I_Unknown {
public:
    ~I_TransactionLog() override = default;
};

}  // namespace orx
