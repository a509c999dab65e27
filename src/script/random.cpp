// The engine's one random sequence (a RANROT generator on two 32-bit words).
#include "script/KVE_Scripts.h"

int32_t gRANROT_m_high = 0;
int32_t gRANROT_m_low = 0;

int RANROT_rand() {
    // 32-bit wrap-around arithmetic, done unsigned so overflow is defined;
    // the right shift is arithmetic (sign bits come in).
    uint32_t high = static_cast<uint32_t>(gRANROT_m_high);
    uint32_t low = static_cast<uint32_t>(gRANROT_m_low);
    uint32_t shiftedRight = static_cast<uint32_t>(gRANROT_m_high >> 16);
    high = shiftedRight + (high << 16);
    high += low;
    low += high;
    gRANROT_m_high = static_cast<int32_t>(high);
    gRANROT_m_low = static_cast<int32_t>(low);
    return gRANROT_m_high;
}

void RANROT_init(unsigned int seed) {
    gRANROT_m_low = static_cast<int32_t>(seed);
    gRANROT_m_high = static_cast<int32_t>(~seed);
}

int MyRandom() { return RANROT_rand(); }

static void ResetRandom() {
    gRANROT_m_high = 0;
    gRANROT_m_low = 0;
}
static KVE_ResetRegistration gResetRandom(ResetRandom);
