// Generated-SQL services of the ZELGATE stand-in: the operand's column, the
// placing of a bind placeholder, and the default text of a data set's piece.
#include "platform/gate/module/gate_pass_down.h"

#include "platform/gate/module/gate_services_impl.h"

BindItem* gate_query_column(PassDownOperand* operand, PassDownContext* context, void*, BindItem* items) {
    if (operand == nullptr || context == nullptr || context->table == nullptr || items == nullptr) return nullptr;
    const TableHandle* t = context->table;
    const ColumnList* list = t->alternate_columns != nullptr ? t->alternate_columns : t->columns;
    if (list == nullptr || operand->column_number < 1 || operand->column_number > list->visible_count) return nullptr;
    return &items[operand->column_number - 1];
}

int32_t gate_register_bind(void* context, const char* placeholder, int32_t length, int32_t) {
    auto* pass_down = static_cast<PassDownContext*>(context);
    if (pass_down == nullptr || pass_down->sql == nullptr || placeholder == nullptr || length < 0)
        return kGateRegisterBindNoMemory;
    return gate_sqlbuf_append(placeholder, length, pass_down->sql) == 0 ? 0 : kGateRegisterBindNoMemory;
}

Status gate_default_dataset_sql(SqlPiece* piece) {
    if (piece == nullptr) return kStatusUnknownRequest;
    piece->length = 0;
    return 0;
}
