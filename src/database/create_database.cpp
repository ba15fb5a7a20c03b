/*
 * Makes a reference-counted database object in two steps, the constructor and then
 * FinishConstruction, which provides the schema store, and returns it through one of its two
 * interfaces.
 */
#include "database/create_database.h"

#include "database/database_imp.h"

namespace orx {

smart_ptr<I_DatabaseEx> CreateDatabaseEx(EStorageType storage, bool ownCaches) {
    smart_ptr<Database> db(new Database(storage, ownCaches));
    db->FinishConstruction();
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(db.get()));
}

smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool ownCaches) {
    smart_ptr<Database> db(new Database(storage, ownCaches));
    db->FinishConstruction();
    return smart_ptr<I_Database>(static_cast<I_Database*>(db.get()));
}

}  // namespace orx
