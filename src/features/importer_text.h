// Importer_Text: the importer of format 0. Each line of a delimited text
// file becomes a record, its columns given as text to the table's fields in
// field order; a value a field refuses, and a record the table refuses, is
// a warning with its line number and goes into the skipped rows, and the
// import goes on.
#pragma once

#include <cstdint>

#include "features/i_importer.h"
#include "features/importer_text_lexer.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Location;
class I_PropertyContainer;
class I_TableEx;

class Importer_Text : public I_Importer {
    ORX_IMPLEMENT_REFCOUNT
public:
    Importer_Text(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                  smart_ptr<I_PropertyContainer const> const& properties);
    ~Importer_Text() override;

    void* QueryInterface(unsigned int iid) const override;
    smart_ptr<I_TableEx> get_TargetTable() const override { return mTable; }
    std::uint32_t get_MaxRecordsToImport() const override { return mMaxRecords; }
    bool MakeAnalyze() override;
    std::uint16_t get_ColumnCount() const override { return static_cast<std::uint16_t>(mColumnCount); }
    std::uint64_t get_FileSize() const override { return mLexer.get_FileLength(); }
    bool FirstRecord() override { return true; }
    bool NextRecord() override { return false; }
    bool PrevRecord() override { return false; }
    bool ImportOneRecord() override;
    smart_ptr<ArraySet> get_AffectedRecords() const override { return mAffected; }
    smart_ptr<ArraySet> get_SkippedRows() const override { return mSkipped; }

private:
    void ProcessProperties(I_PropertyContainer const* properties);
    void ImportColumn(std::uint32_t column);
    void DoAdRecord();
    void Skip(String const& warning, String const& argument);

    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_Location> mLocation;
    std::uint32_t mMaxRecords = 0xFFFFFFFF;
    String mFieldDelimiter = String(",");
    String mRecordDelimiter = String("\n");
    bool mHasColumnHeader = false;
    String mEncoding;
    ImporterText_Lexer mLexer;
    std::uint32_t mColumnCount = 0;
    bool mHeaderDone = true;
    std::uint32_t mLine = 0;
    smart_ptr<ArraySet> mAffected;
    smart_ptr<ArraySet> mSkipped;
};

I_Importer* CreateTextImporter(smart_ptr<I_TableEx> const& table, smart_ptr<I_Location> const& location,
                               smart_ptr<I_PropertyContainer const> const& properties);

}  // namespace orx
