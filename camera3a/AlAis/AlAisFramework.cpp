// The 3A framework: builds the instance, its sections, parameter maps, frame records
// and log buffer inside the caller's work memory, then runs the IPs per frame on the
// 8-frame cycle, resets them, routes commands and copies parameter blocks. The camera
// layer calls these; the IPs of each section do the work.
#include <string.h>

#include "AlAisInternal.h"

const AlIpProperties* const gttAisInternalIpTbl[] = {
    &gttAlAeProperties, &gttAlAwbProperties, &gttAlAscProperties, &gttAlScnProperties,
    &gttAlAisProperties, &gttAlLvcProperties, nullptr,
};

namespace {

constexpr uint8_t kDefaultOrder[ALAIS_ORDER_TABLE_NUM] = {4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 1};
constexpr uint32_t kFirstExternalSection = 4;
constexpr uint32_t kLogTagBytes = 4;

// Framework commands, matched on the whole word before routing by category.
constexpr uint16_t kCmdSetEnable = 0x1004;
constexpr uint16_t kCmdGetEnable = 0x9004;
constexpr uint16_t kCmdSetMask = 0x1005;
constexpr uint16_t kCmdGetMask = 0x9005;
constexpr uint16_t kCmdCollectLogs = 0x90FF;

uint32_t Round4(uint32_t n) { return (n + 3) & ~3u; }

char HexDigit(uint32_t v) { return "0123456789ABCDEF"[v & 0xF]; }

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <class Fn>
uintptr_t FnAddr(Fn fn) { return reinterpret_cast<uintptr_t>(fn); }

AlAisFrameRecord* FrameAt(const AlAisFrameSet* set, uint32_t i) {
    return reinterpret_cast<AlAisFrameRecord*>(reinterpret_cast<uint8_t*>(set->pFirst) +
                                               static_cast<size_t>(set->ulStride) * i);
}

uint32_t BlockSize(const AlAisSection& s) {
    return s.pPrimary->ulBlkSize > s.tIif.pSecondary->ulBlkSize ? s.pPrimary->ulBlkSize
                                                               : s.tIif.pSecondary->ulBlkSize;
}

// The external list's checks, all before anything is placed.
bool CheckExternalIps(const AlAisExtIp* list) {
    uint32_t seen = 0;
    for (const AlAisExtIp* e = list; e->pProperties != nullptr; ++e) {
        uint32_t section = e->pProperties->ulSection;
        if (section < kFirstExternalSection) {
            AlAisPrint("Error ExtIP Section invalid:%d", section);
            return false;
        }
        if (section >= ALAIS_SECTION_NUM) {
            AlAisPrint("Error ExtIP Section invalid(Range over)");
            return false;
        }
        if (seen & (1u << section)) {
            AlAisPrint("Warning detect Section overlapping ");
            return false;
        }
        seen |= 1u << section;
    }
    return true;
}

void PlaceExternalIps(AlAisInstance* inst, const AlAisExtIp* list) {
    for (const AlAisExtIp* e = list; e->pProperties != nullptr; ++e) {
        AlAisSection& s = inst->atSection[e->pProperties->ulSection];
        if (e->ulKind == ALAIS_EXTIP_KIND_UIF && s.ulEnabled) {
            s.tIif.pSecondary = e->pProperties;
        } else {
            s.pPrimary = e->pProperties;
            s.tIif.pSecondary = &gttAlNullProperties;
        }
        s.ulEnabled = 1;
    }
}

bool BuildMaps(AlAisInstance* inst, uint32_t blocks) {
    for (AlAisSection& s : inst->atSection) {
        uint32_t size = BlockSize(s);
        memset(&s.tMap, 0, sizeof s.tMap);
        s.tMap.pfnPrinter = AlGetCamPrinter();
        if (size == 0) continue;  // no blocks: the map is at once empty and full
        void* base = AlUtilAlocMemory(inst->pWorkMem, size, blocks);
        if (base == nullptr) return false;
        AlPrmMapCfg cfg = {base, size, static_cast<uint16_t>(blocks)};
        AlAisMakeMapCfgWork(&s.tMap, &cfg);
    }
    return true;
}

bool BuildFrameRecords(AlAisInstance* inst, const AlAisConfig* config) {
    const AlAisFrameSet* set = config->pFrameSet;
    uint32_t groups = config->ulSubBlkNum;
    for (uint32_t f = 0; f < set->usNum; ++f) {
        AlAisFrameRecord* rec = FrameAt(set, f);
        rec->pulSubBlkNum = &config->ulSubBlkNum;
        rec->pvFrameBuf = AlUtilAlocMemory(inst->pWorkMem, set->ulFrameBufSize, 1);
        rec->ppvBlockTable = static_cast<void**>(
            AlUtilAlocMemory(inst->pWorkMem, sizeof(void*) * ALAIS_SECTION_NUM, groups));
        if (rec->pvFrameBuf == nullptr || (groups != 0 && rec->ppvBlockTable == nullptr)) return false;
        for (uint32_t g = 0; g < groups; ++g) {
            for (uint32_t sec = 0; sec < ALAIS_SECTION_NUM; ++sec) {
                AlPrmMap* map = &inst->atSection[sec].tMap;
                void* block = nullptr;
                if (!AlPrmMapGetFull(map)) {
                    block = AlPrmMapGetWrAddr(map);
                    AlPrmMapIncWp(map);
                }
                rec->ppvBlockTable[g * ALAIS_SECTION_NUM + sec] = block;
            }
        }
    }
    return true;
}

void WriteTag(uint8_t* p, char a, char b, char c, char d) {
    p[0] = static_cast<uint8_t>(a);
    p[1] = static_cast<uint8_t>(b);
    p[2] = static_cast<uint8_t>(c);
    p[3] = static_cast<uint8_t>(d);
}

// Walks the log layout: for each section, the primary's then the secondary's log when
// its size is not 0. visit(properties, iif, tag offset, log size) for each present log.
template <class Visit>
uint32_t WalkLogs(AlAisInstance* inst, Visit visit) {
    uint32_t offset = kLogTagBytes;  // after "ALCS"
    for (uint32_t sec = 0; sec < ALAIS_SECTION_NUM; ++sec) {
        AlAisSection& s = inst->atSection[sec];
        const AlIpProperties* ips[2] = {s.pPrimary, s.tIif.pSecondary};
        for (int which = 0; which < 2; ++which) {
            uint32_t size = ips[which]->ulLogSize;
            if (size == 0) continue;
            visit(ips[which], &s.tIif, offset, sec, which == 0);
            offset += kLogTagBytes + Round4(size);
        }
    }
    return offset + kLogTagBytes;  // and "ALCE"
}

bool BuildLog(AlAisInstance* inst) {
    uint32_t size = WalkLogs(inst, [](const AlIpProperties*, AlAisIif*, uint32_t, uint32_t, bool) {});
    auto* log = static_cast<uint8_t*>(AlUtilAlocMemory(inst->pWorkMem, size, 1));
    if (log == nullptr) return false;
    memset(log, 0, size);
    WriteTag(log, 'A', 'L', 'C', 'S');
    WalkLogs(inst, [log](const AlIpProperties*, AlAisIif*, uint32_t at, uint32_t sec, bool primary) {
        WriteTag(log + at, primary ? 'I' : 'U', 'I', 'F', HexDigit(sec));
    });
    WriteTag(log + size - kLogTagBytes, 'A', 'L', 'C', 'E');
    inst->pucLog = log;
    inst->ulLogSize = size;
    return true;
}

uint32_t Aggregate(uint32_t orred) { return orred == AL_RES_OK ? AL_RES_OK : AL_RES_AGGREGATE_NG; }

uint32_t FrameworkCommand(AlAisInstance* inst, uint16_t cmd, const AlCmdRecord* rec, void* answer) {
    uint32_t k = rec->ucIndex, value = rec->ucValue;
    auto* ans = static_cast<AlCmdRecord*>(answer);
    switch (cmd) {
        case kCmdSetEnable:
            if (k < 3 || k > 9 || value > 1) return AL_RES_BAD_ARGUMENT;
            inst->atSection[k + 4].ulEnabled = value;
            return AL_RES_OK;
        case kCmdGetEnable:
            if (k < 3 || k > 9 || ans == nullptr) return AL_RES_BAD_ARGUMENT;
            ans->ucIndex = static_cast<uint8_t>(k);
            ans->ucValue = static_cast<uint8_t>(inst->atSection[k + 4].ulEnabled);
            return AL_RES_OK;
        case kCmdSetMask:
            if (k > 9 || value == 0) return AL_RES_BAD_ARGUMENT;
            inst->atSection[k + 4].ulFrameMask = value;
            return AL_RES_OK;
        case kCmdGetMask:
            if (k < 3 || k > 9 || ans == nullptr) return AL_RES_BAD_ARGUMENT;
            ans->ucIndex = static_cast<uint8_t>(k);
            ans->ucValue = static_cast<uint8_t>(inst->atSection[k + 4].ulFrameMask);
            return AL_RES_OK;
        default: {  // kCmdCollectLogs
            uint8_t* log = inst->pucLog;
            WalkLogs(inst, [log](const AlIpProperties* ip, AlAisIif* iif, uint32_t at, uint32_t, bool) {
                if (ip->pfnGetLog != nullptr) ip->pfnGetLog(iif, log + at + kLogTagBytes);
            });
            auto* logAnswer = static_cast<AlAisLogAnswer*>(answer);
            if (logAnswer != nullptr) {
                logAnswer->pucLog = inst->pucLog;
                logAnswer->ulLogSize = inst->ulLogSize;
            }
            return AL_RES_OK;
        }
    }
}

}  // namespace

extern "C" {

AlAisInstance* AlAisLibInit20101209(const AlAisConfig* config, const void* tuning, const void* calibration,
                                    AlPrinter printer) {
    AlCamPrinterInit(printer);
    if (config == nullptr || config->pFrameSet == nullptr || config->pFrameSet->pWork == nullptr) return nullptr;
    const AlAisFrameSet* set = config->pFrameSet;
    if (set->usNum != 0 && set->pFirst == nullptr) return nullptr;
    AlUtilWorkMem* mem = AlUtilInitWorkMem(set->pWork->pvBase, set->pWork->ulSize);
    if (mem == nullptr) return nullptr;
    AlUtilSetPrinter(mem, printer);

    auto* inst = static_cast<AlAisInstance*>(AlUtilAlocMemory(mem, sizeof(AlAisInstance), 1));
    if (inst == nullptr) return nullptr;
    memset(inst, 0, sizeof *inst);
    inst->pWorkMem = mem;
    inst->pConfig = config;
    inst->usFrameNum = set->usNum;
    inst->pucOrderTbl = config->pucOrder != nullptr ? config->pucOrder : kDefaultOrder;
    for (uint32_t i = 0; i < ALAIS_ORDER_TABLE_NUM; ++i)
        if (inst->pucOrderTbl[i] >= ALAIS_SECTION_NUM) return nullptr;  // would index past the sections

    for (AlAisSection& s : inst->atSection) {
        s.pPrimary = &gttAlNullProperties;
        s.ulEnabled = 0;
        s.ulFrameMask = 0xFFFFFFFFu;
        s.tIif = {inst, &gttAlNullProperties, nullptr, nullptr};
    }
    for (const AlIpProperties* const* ip = gttAisInternalIpTbl; *ip != nullptr; ++ip) {
        AlAisSection& s = inst->atSection[(*ip)->ulSection];
        s.ulEnabled = 1;
        s.pPrimary = *ip;
    }
    if (config->pExtIps != nullptr) {
        if (!CheckExternalIps(config->pExtIps)) return nullptr;
        PlaceExternalIps(inst, config->pExtIps);
    }

    uint64_t blocks = static_cast<uint64_t>(set->usNum) * config->ulSubBlkNum;
    if (blocks > 0x3FFF) return nullptr;  // the map counters run to 2N-1 in 16 bits
    if (!BuildMaps(inst, static_cast<uint32_t>(blocks)) || !BuildFrameRecords(inst, config)) return nullptr;

    for (uint32_t i = 0; i < 4; ++i) inst->aucOrder[i] = static_cast<uint8_t>(i);
    memcpy(inst->aucOrder + 4, inst->pucOrderTbl, ALAIS_ORDER_TABLE_NUM);
    for (uint32_t pos = 0; pos < ALAIS_SECTION_NUM; ++pos) {
        AlAisSection& s = inst->atSection[inst->aucOrder[pos]];
        if (s.pPrimary->pfnInit == nullptr) continue;
        AlAisPrint("[aisif]iif[%d] init addr:0x%08x", pos, FnAddr(s.pPrimary->pfnInit));
        if (s.pPrimary->pfnInit(&s.tIif, tuning, calibration, printer) != AL_RES_OK) return nullptr;
    }
    if (!BuildLog(inst)) return nullptr;
    return inst;
}

AlAisInstance* AlAisInit20120626(const AlAisConfig* config, const void* tuning, const void* calibration,
                                 AlPrinter printer) {
    return AlAisLibInit20101209(config, tuning, calibration, printer);
}

uint32_t AlAisMainProc(AlAisInstance* inst, AlAisFrameRecord* frame, void* info) {
    if (inst == nullptr) return AL_RES_BAD_ARGUMENT;
    if (info != nullptr) static_cast<AlAisFrameInfo*>(info)->ulFrameCount = inst->ulFrameCounter;
    ++inst->ulFrameCounter;
    uint32_t orred = AL_RES_OK;
    for (uint8_t sec : inst->aucOrder) {
        AlAisSection& s = inst->atSection[sec];
        if (s.ulFrameMask & (1u << inst->ulCyclePos))
            orred |= s.pPrimary->pfnProc(&s.tIif, frame, info) & 0xFFFF;
    }
    inst->ulCyclePos = (inst->ulCyclePos + 1) % ALAIS_CYCLE;
    return Aggregate(orred);
}

uint32_t AlAisResetProc(AlAisInstance* inst, AlAisFrameRecord* frame, void* info) {
    if (inst == nullptr) return AL_RES_BAD_ARGUMENT;
    inst->ulFrameCounter = 0;
    if (info != nullptr) static_cast<AlAisFrameInfo*>(info)->ulFrameCount = 0;
    uint32_t orred = AL_RES_OK;
    for (uint8_t sec : inst->aucOrder) {
        AlAisSection& s = inst->atSection[sec];
        AlAisPrint("[aisif]reset iif[%d] addr:0x%08x", sec, Addr(&s));
        orred |= s.pPrimary->pfnReset(&s.tIif, frame, info) & 0xFFFF;
    }
    inst->ulCyclePos = 0;
    return Aggregate(orred);
}

uint32_t AlAisCommand(AlAisInstance* inst, void* record, void* answer) {
    if (inst == nullptr || record == nullptr) return AL_RES_BAD_ARGUMENT;
    const auto* rec = static_cast<const AlCmdRecord*>(record);
    uint16_t cmd = rec->usCmd;
    uint16_t cls = AlUtilCmd_GetCLS(cmd);
    if (cls != 1 && cls != 3 && cls != 4) return AL_RES_NOT_HANDLED;
    switch (cmd) {
        case kCmdSetEnable:
        case kCmdGetEnable:
        case kCmdSetMask:
        case kCmdGetMask:
        case kCmdCollectLogs:
            return FrameworkCommand(inst, cmd, rec, answer);
        default:
            break;
    }
    AlAisSection& s = inst->atSection[AlUtilCmd_GetCAT(cmd)];
    return s.pPrimary->pfnCommand(&s.tIif, record, answer);
}

uint32_t AlAisSetIpResult(AlAisInstance* inst, AlAisFrameRecord* destination, const AlAisFrameRecord* source) {
    if (inst == nullptr || destination == nullptr || source == nullptr) return AL_RES_BAD_ARGUMENT;
    if (destination->ppvBlockTable == nullptr || source->ppvBlockTable == nullptr) return AL_RES_BAD_ARGUMENT;
    uint32_t groups = inst->pConfig->ulSubBlkNum;
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t sec = 0; sec < ALAIS_SECTION_NUM; ++sec) {
            uint32_t size = inst->atSection[sec].tMap.ulBlkSize;
            void* dst = destination->ppvBlockTable[g * ALAIS_SECTION_NUM + sec];
            const void* src = source->ppvBlockTable[g * ALAIS_SECTION_NUM + sec];
            if (dst != nullptr && src != nullptr && size != 0) memcpy(dst, src, size);
        }
    }
    return AL_RES_OK;
}

AlAisIif* AlAisGetIif(AlAisInstance* inst, uint32_t section) {
    if (inst == nullptr || section >= ALAIS_SECTION_NUM) return nullptr;
    return &inst->atSection[section].tIif;
}

void* AlAisAlocWorkMemory(AlAisInstance* inst, uint32_t size, uint32_t count) {
    return inst != nullptr ? AlUtilAlocMemory(inst->pWorkMem, size, count) : nullptr;
}

uint32_t AlCsCifGetWorkNeedSize(void) { return 0; }

void* AlIifSetLog(void* first, void*) { return first; }

}  // extern "C"
