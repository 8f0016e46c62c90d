// A control table's row as the page modules write them: the bound items, the kind, the own
// handler and its arguments, the label and the flags; and the tables of several page variants
// picked at compile time from one list of rows, each marked with the variants it belongs to.
#pragma once
#include <array>
#include <cstddef>

#include "ui_PageTypes.h"

constexpr ControlRecord pg_Row(LONG id, LONG count, const BoundItem* items, SHORT kind, ControlHandler handler,
                               const void* args, LONG label = kUiNone, LONG labelText = kUiNone,
                               const ControlFlags* flags = nullptr)
{
    return {id, count, items, kind, handler, args, label, labelText, flags};
}

struct PgVariantRow {
    unsigned variants;  // a bit a variant
    ControlRecord record;
};

template <size_t M>
constexpr size_t pg_VariantRowCount(const PgVariantRow (&rows)[M], unsigned variant)
{
    size_t n = 0;
    for (const PgVariantRow& r : rows)
        n += (r.variants & variant) != 0 ? 1 : 0;
    return n;
}

// The rows of the variant in list order; N is pg_VariantRowCount's answer.
template <size_t N, size_t M>
constexpr std::array<ControlRecord, N> pg_VariantRows(const PgVariantRow (&rows)[M], unsigned variant)
{
    std::array<ControlRecord, N> out{};
    size_t n = 0;
    for (const PgVariantRow& r : rows)
        if ((r.variants & variant) != 0)
            out[n++] = r.record;
    return out;
}
