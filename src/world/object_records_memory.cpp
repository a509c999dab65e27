// Where the records of objects, their models and their scripts live: each
// type in a pool of its own (record_pool.h), so that the records a frame
// walks over lie side by side in the order the objects were made; and the
// texts of the scripts, in a pool of their own too.
#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "world/record_pool.h"

// An object record takes five cache lines in its pool (see human_being_extra).
static_assert(sizeof(human_being) <= 5 * 64);
KVE_POOLED_RECORD_DEFINE(human_being, HumanRecordPool)
KVE_POOLED_RECORD_DEFINE(human_being_extra, HumanExtraPool)
KVE_POOLED_RECORD_DEFINE(kvnmdl, ModelRecordPool)
KVE_POOLED_RECORD_DEFINE(kvnmdl_heads, ModelHeadsPool)
KVE_POOLED_ZEROED_RECORD_DEFINE(KVE_scripter, ScriptRecordPool)
KVE_POOLED_RECORD_DEFINE(KVE_comscrinstr, CompiledLinePool)
KVE_POOLED_RECORD_DEFINE(KVE_LineFields, LineFieldsPool)

// The text rooms of script records: a pool for each size, rooms all zero
// when made; only the part a text fills is ever written.
template <size_t Size>
KVE_RecordPool& TextRoomPool() {
    static KVE_RecordPool* pool = new KVE_RecordPool(Size);
    return *pool;
}

KVE_RecordPool& ScriptTextPool() { return TextRoomPool<kScriptContentsSize>(); }
KVE_RecordPool& ScriptSignaturePool() { return TextRoomPool<kSignatureSize>(); }

template <size_t Size>
void KVE_TextRoom<Size>::Make() {
    text_ = static_cast<char*>(TextRoomPool<Size>().AllocateZeroed());
}

template <size_t Size>
void KVE_TextRoom<Size>::Free() {
    if (!text_) return;
    TextRoomPool<Size>().Free(text_);
    text_ = nullptr;
}

template class KVE_TextRoom<kScriptContentsSize>;
template class KVE_TextRoom<kSignatureSize>;
