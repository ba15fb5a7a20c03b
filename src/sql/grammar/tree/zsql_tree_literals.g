// Tree rules: literals. Each matches one literal node (a literal has no
// children) and makes its constant through the expression factories; the
// node's type says which constant, its text holds the value as written.
// Numbers are not sized by magnitude: every integer is a 64-bit integer
// constant (a double past the signed range), every number with a fraction
// or exponent a double.

literal returns [ENodeRef r]
    : r=general_literal
    | r=signed_numeric_literal
    ;

unsigned_literal returns [ENodeRef r]
    : r=general_literal
    | r=unsigned_numeric_literal
    ;

signed_numeric_literal returns [ENodeRef r]
    : r=unsigned_numeric_literal
    | n:CONST_NEG_UINT { r = NegatedInteger(n->getText()); }
    | d:CONST_NEG_DOUBLE { r = make_enode_double(-std::atof(d->getText().c_str())); }
    ;

unsigned_numeric_literal returns [ENodeRef r]
    : d:CONST_DOUBLE { r = make_enode_double(std::atof(d->getText().c_str())); }
    | h:NUM_HEX { r = make_enode_int(HexInteger(h->getText())); }
    | u:CONST_UINT { r = UnsignedInteger(u->getText()); }
    ;

signed_integer_literal returns [ENodeRef r]
    : n:CONST_NEG_UINT { r = NegatedInteger(n->getText()); }
    | u:CONST_UINT { r = UnsignedInteger(u->getText()); }
    ;

general_literal returns [ENodeRef r]
    : s:CONST_STR { r = make_enode_str(s->getText().c_str()); }
    | x:CONST_STR_HEX { r = make_enode_hexstr(x->getText().c_str()); }
    | d:CONST_DATE { r = make_enode_date(d->getText().c_str()); }
    | dt:CONST_DATETIME { r = make_enode_datetime(dt->getText().c_str()); }
    | t:CONST_TIME { r = make_enode_time(t->getText().c_str()); }
    | ts:CONST_TIMESTAMP { r = make_enode_datetime(ts->getText().c_str()); }
    | b:CONST_BOOLEAN { r = make_enode_const_bool(b->getText().c_str()); }
    | i1:CONST_INT_BYTE { r = make_enode_const_byte(i1->getText().c_str()); }
    | i2:CONST_INT_SHORT { r = make_enode_const_short(i2->getText().c_str()); }
    | i3:CONST_INT_USHORT { r = make_enode_const_ushort(i3->getText().c_str()); }
    | i4:CONST_INT_MEDIUM { r = make_enode_const_medium(i4->getText().c_str()); }
    | i5:CONST_INT_UMEDIUM { r = make_enode_const_umedium(i5->getText().c_str()); }
    | i6:CONST_INT_LONG { r = make_enode_const_long(i6->getText().c_str()); }
    | i7:CONST_INT_ULONG { r = make_enode_const_ulong(i7->getText().c_str()); }
    | i8:CONST_INT_LLONG { r = make_enode_const_llong(i8->getText().c_str()); }
    | i9:CONST_INT_ULLONG { r = make_enode_const_ullong(i9->getText().c_str()); }
    | bf:CONST_BINARY_FIXED { r = make_enode_const_binary_fixed(bf->getText().c_str()); }
    | bv:CONST_BINARY_VAR { r = make_enode_const_binary_var(bv->getText().c_str()); }
    | m:CONST_MONEY { r = make_enode_const_money(m->getText().c_str()); }
    | bl:CONST_BLOB { r = make_enode_const_blob(bl->getText().c_str()); }
    | bp:CONST_BLOB_PICTURE { r = make_enode_const_blob_picture(bp->getText().c_str()); }
    | bt:CONST_BLOB_TEXT { r = make_enode_const_blob_text(bt->getText().c_str()); }
    | bi:CONST_BIT { r = make_enode_const_bit(bi->getText().c_str()); }
    ;

// A string, or a name read as a field or variable when prepared.
character_string_literal_or_var returns [ENodeRef r]
    : i:IDENTIFIER { r = AsENode(smart_ptr<I_ENode>(orx::make_field(String::fromUtf8(i->getText())).get())); }
    | s:CONST_STR { r = make_enode_str(s->getText().c_str()); }
    ;

// An unsigned count written as a number or held by a variable.
uint_or_var returns [ENodeRef r]
    : n:UINT { r = make_enode_const_ulong(n->getText().c_str()); }
    | r=character_string_literal_or_var
    ;
