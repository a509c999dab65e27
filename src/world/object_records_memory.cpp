// Where the records of objects, their models and their scripts live: each
// type in a pool of its own (record_pool.h), so that the records a frame
// walks over lie side by side in the order the objects were made; and the
// texts of the scripts, in a pool of their own too.
#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "world/record_pool.h"

KVE_POOLED_RECORD_DEFINE(human_being, HumanRecordPool)
KVE_POOLED_RECORD_DEFINE(kvnmdl, ModelRecordPool)
KVE_POOLED_ZEROED_RECORD_DEFINE(KVE_scripter, ScriptRecordPool)
KVE_POOLED_RECORD_DEFINE(KVE_comscrinstr, CompiledLinePool)
KVE_POOLED_RECORD_DEFINE(KVE_LineFields, LineFieldsPool)

// Script texts: rooms of one size, all zero when made; only the part a
// text fills is ever written.
KVE_RecordPool& ScriptTextPool() {
    static KVE_RecordPool* pool = new KVE_RecordPool(KVE_ScriptText::size());
    return *pool;
}

void KVE_MakeScriptText(KVE_ScriptText& room) { room.text_ = static_cast<char*>(ScriptTextPool().AllocateZeroed()); }

void KVE_FreeScriptText(KVE_ScriptText& room) {
    if (!room.text_) return;
    ScriptTextPool().Free(room.text_);
    room.text_ = nullptr;
}
