// Tree rules: data types. A type tree becomes one type definition, which
// the statement holding it prepares later (a type named by name is looked
// up then). Numbers arrive as digit texts, read with their range checked.
//   PREDEFINED_TYPE(type-value node [MAX_LENGTH | PRECISION | SCALE | ZONE ...])
//     the type-value node's type is the field type code
//   ARRAY_TYPE(item type, UINT ...)    the item type's definition and a count
//   ROW_TYPE(name, type, name, type ...)
//   UDF_TYPE_NAME([qualifier,] name)

data_type returns [TypeDefRef r]
{ r = make_enode_typedef(); }
    : array_type[r]
    | simple_type[r]
    ;

simple_type [TypeDefRef def]
    : path_resolved_user_defined_type_name[def]
    | row_type[def]
    | predefined_type[def]
    ;

// The runtime's own check of a missing node leaves its message unset: a
// missing type value is asked for by name first. Only a missing one: the
// byte type's code is the number of that name.
predefined_type [TypeDefRef def]
    : #(PREDEFINED_TYPE { if (!_t) matchNot(_t, NULL_TREE_LOOKAHEAD); } t:. { def->mDataType = static_cast<std::uint32_t>(t->getType()); }
        ( fld_params[def] )* )
    ;

// Numbers past what the type keeps are refused (xZSQL_Semantic 0x55502),
// not wrapped: VARCHAR(4294967297) is no VARCHAR(1).
fld_params [TypeDefRef def]
    : l:MAX_LENGTH { def->mLength = CheckedNumber(l->getText(), "Length"); }
    | p:PRECISION { def->mPrecision = CheckedNumber16(p->getText(), "Precision"); }
    | s:SCALE { def->mScale = CheckedNumber16(s->getText(), "Scale"); }
    | z:ZONE { def->mTimeZone = CheckedNumber16(z->getText(), "Time zone"); }
    ;

array_type [TypeDefRef def]
    : #(ARRAY_TYPE simple_type[def]
        ( u:UINT { def->mArrayItemsCount = CheckedNumber(u->getText(), "Array size"); } )+ )
    ;

row_type [TypeDefRef def]
    : #(ROW_TYPE ( field_definition[def] )* )
    ;

field_definition [TypeDefRef row]
{ TypeDefRef field; }
    : n:IDENTIFIER field=data_type
      { field->mName = String::fromUtf8(n->getText()); row->AddSubType(field); }
    ;

path_resolved_user_defined_type_name [TypeDefRef def]
    : #(UDF_TYPE_NAME a:IDENTIFIER { def->mName = String::fromUtf8(a->getText()); }
        ( b:IDENTIFIER { def->mName = String::fromUtf8(b->getText()); } )? )
      { def->mDataType = ENode_TypeDef::kTypeByName; }
    ;
