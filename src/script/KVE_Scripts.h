// The script engine: script records and their lists, the instruction table,
// the compiler and the per-frame executor, register banks and named
// variables, scheduling by event masks, the script checker, and the
// prototypes of every instruction handler.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "KVE.h"

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

constexpr int kScriptMaxChars = 9192;                  // characters of one script text
constexpr int kScriptContentsSize = kScriptMaxChars + 1;
constexpr int kSignatureSize = 1024;
constexpr int kMacroNameSize = 32;                     // 31 characters and the terminator
constexpr int kCommandWordSize = 32;                   // 31 characters and the terminator
constexpr int kLineParmsSize = 480;                    // 479 characters and the terminator
constexpr int kCompiledParmsSize = 129;                // 128 characters and the terminator
constexpr int kScriptLineSize = 512;                   // 511 characters and the terminator
constexpr int kMaxBlockLevels = 32;                    // open if / repeat levels in one pass
constexpr int kRegisterCount = 16;
constexpr int kRegisterStringSize = 4096;
constexpr int kVarNameSize = 65;                       // 64 characters and the terminator
constexpr int kVarStorageSize = 32;                    // value bytes of a script-defined variable
constexpr int kVarTextMax = 32;                        // characters of a text stored in one
constexpr int kInstructionCount = 137;
constexpr int kInstructionBuckets = 36;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct KVE_comscrinstr;
struct macroScript;
struct KVE_LineFields;
struct KVE_LineFieldsDeleter {
    void operator()(KVE_LineFields* p) const;
};

// A text room of a script record: Size characters kept in memory of their
// own (one pool for each size), so that the records of many scripts, whose
// execution state a frame reads, lie close together instead of their texts'
// length apart. It reads and writes as the character array it stands for;
// it is not copied (a copy would share the memory), and is given its memory
// by Make, all zero (an empty text), and gives it back with Free.
template <size_t Size>
class KVE_TextRoom {
public:
    KVE_TextRoom() = default;
    KVE_TextRoom(const KVE_TextRoom&) = delete;
    KVE_TextRoom& operator=(const KVE_TextRoom&) = delete;
    operator char*() { return text_; }
    operator const char*() const { return text_; }
    char* data() { return text_; }
    const char* data() const { return text_; }
    static constexpr size_t size() { return Size; }
    void Make();
    void Free();

private:
    char* text_;
};
template <size_t Size>
inline void KVE_CopyString(KVE_TextRoom<Size>& dst, const char* src) {
    KVE_CopyString(dst.data(), src, Size);
}
using KVE_ScriptText = KVE_TextRoom<kScriptContentsSize>;
using KVE_ScriptSignature = KVE_TextRoom<kSignatureSize>;

// One script: its text, its execution state and its compiled form. The
// fields a pass reads come first, in the record's first cache line; the
// file name and the text, read when the script is loaded or reported, last.
struct KVE_scripter {
    KVE_comscrinstr* startWith;          // where the next pass starts; null = finished
    KVE_comscrinstr* allCompiled;        // head of the compiled list, null when none
    KVE_scripter* next;
    human_being* caller;                 // owning object; null for game scripts and macros
    long eventMask;                      // object scripts: event bits it runs on
    long scriptStart;                    // not run before this time (ms); 0 = no restriction
    int waitForExecution;                // 1 while idling
    int looping;                         // 1 after a loop line, until exitloop
    int isMacro;                         // 1 for the body of a macro
    int blocksResolved;                  // compiled block words nest well: passes may jump
    long executionStart;                 // gCurrentTime when the current idle began
    long idleTime;                       // length of the current idle, ms
    int loopOffset;                      // text interpreter: offset after the loop line
    int offset;                          // text interpreter: where the next pass begins
    KVE_ScriptSignature signature;       // path relative to the game folder; "" for macros
    KVE_ScriptText contents;             // lines separated by CR only
    KVE_POOLED_RECORD;
};

// One macro: a named, compiled block of lines callable like an instruction.
struct macroScript {
    char name[kMacroNameSize];
    KVE_scripter* theScript;  // compiled body; null until its end line was compiled
    macroScript* next;
};

using KVE_InstructionFunc = void (*)(char* parms, char* buffer);

// One entry of the instruction table.
struct KVE_Instruction {
    const char* name;
    KVE_InstructionFunc func;
};

// Kinds of compiled line.
enum : signed char {
    kLineInstruction = 0,
    kLineIf = 1,
    kLineElse = 2,
    kLineEndif = 3,
    kLineIdle = 4,
    kLineRepeat = 5,
    kLineEndrepeat = 6,
    kLineExitrepeat = 7,
    kLineLoop = 8,
    kLineEndloop = 9,
    kLineExitloop = 10,
    kLineBegin = 11,
    kLineEnd = 12,
    kLineMacro = 13,
};

// What the executor does with a compiled line, decided once when the line
// is compiled from its kind and its parameter text (operand_decode.cpp).
enum KVE_LineOp : unsigned char {
    kOpCall,  // call the handler with the parameter text
    kOpNothing,  // an instruction whose fixed operands make it do nothing
    // seti / setf / addi / multi / addf / multf: destination register and
    // a literal or a source register of kind f, i, b or s
    kOpSetIntLit, kOpSetIntF, kOpSetIntI, kOpSetIntB, kOpSetIntS,
    kOpSetFloatLit, kOpSetFloatF, kOpSetFloatI, kOpSetFloatB, kOpSetFloatS,
    kOpAddIntLit, kOpAddIntF, kOpAddIntI, kOpAddIntB,
    kOpMultIntLit, kOpMultIntF, kOpMultIntI, kOpMultIntB,
    kOpAddFloatLit, kOpAddFloatF, kOpAddFloatI, kOpAddFloatB,
    kOpMultFloatLit, kOpMultFloatF, kOpMultFloatI, kOpMultFloatB,
    kOpSetBool,  // setb n,true / setb n,false
    kOpSetsText,  // sets n,"text": the resolved text in `text`
    kOpSetsFrom,  // sets n,xm: the letter in `cmp`
    kOpAppend,    // append a,b
    kOpOutputText,  // output "text": the resolved text in `text`
    kOpOutputS1,    // output with no text: s1
    // if: the comparison of two registers, by type and operator
    kOpIfIntLess, kOpIfIntGreater, kOpIfIntLessEq, kOpIfIntGreaterEq, kOpIfIntEq, kOpIfIntNotEq,
    kOpIfFloat,   // comparison code in `cmp`
    kOpIfBoolEq, kOpIfBoolNotEq, kOpIfStringEq, kOpIfStringNotEq,
    kOpIfFalse,   // a condition that is false whatever the registers hold
    kOpElse, kOpEndif,
    kOpIdle,         // seconds in `fval`
    kOpRepeat,       // count in `ival`
    kOpRepeatI1,     // count from i1
    kOpEndrepeat, kOpExitrepeat, kOpLoop, kOpEndloop, kOpExitloop,
    kOpMacro,
    kOpGetMe,  // get me: the running object becomes the current one
};

// The operands of a compiled line, decoded once from its parameter text.
struct KVE_LineOperands {
    unsigned char op = kOpCall;  // KVE_LineOp
    unsigned char cmp = 0;       // kOpIfFloat: 0 <, 1 >, 2 <=, 3 >=, 4 =, 5 !=
    signed char dest = 0;        // element index of the destination (or first compared) register
    signed char src = 0;         // element index of the source (or second compared) register
    int ival = 0;                // integer literal, repeat count, boolean value
    float fval = 0;              // float literal, idle seconds
};

// One compiled line. What the executor reads of every line it runs comes
// first, in the record's first cache line, with the start of the parameter
// text (a handler reads the fields kept with the line, but many look whether
// the text is empty).
struct KVE_comscrinstr {
    KVE_Instruction* linkedInstruction;  // kind 0 only
    KVE_comscrinstr* next;
    KVE_LineOperands ops;                // the decoded operands
    signed char instructionType;         // kind of line (see above)
    // Block structure, filled when the script's if / else / endif and
    // repeat / endrepeat lines nest well (KVE_scripter.blocksResolved):
    unsigned char blockDepth = 0;        // open if and repeat blocks around this line
    unsigned char condDepth = 0;         // open if blocks around this line
    unsigned char repeatNests = 0;       // repeat: another repeat stands inside its block
    KVE_comscrinstr* jump = nullptr;     // if: where a false test goes on; else: behind its endif;
                                         // repeat: its endrepeat; endrepeat: behind its repeat
    // Other instructions: the reads of the parameter text their handler
    // makes, done when the line was compiled (operand_fields.h).
    std::unique_ptr<KVE_LineFields, KVE_LineFieldsDeleter> fields;
    int line;                            // line of the script text it came from (1 = first)
    char parms[kCompiledParmsSize];      // parameter text, blanks removed
    uint32_t elseMask = 0;               // bit k: inside the else branch of the k-th open if
    int sendOut;                         // line began with "#"
    int selfReceive;                     // line's second character was "#"
    macroScript* macro;                  // kind 13 only
    std::unique_ptr<char[]> text;        // sets / output: the text decoded from the line
    KVE_POOLED_RECORD;
};

// One register bank. Register n of the scripts is element n-1.
struct variable_list {
    double floats[kRegisterCount];
    int ints[kRegisterCount];
    int bools[kRegisterCount];
    char strings[kRegisterCount][kRegisterStringSize];
};

// One named variable. No type is recorded: the access decides how the
// storage is read.
struct vaPtr {
    char signature[kVarNameSize];
    void* var;     // where the value lives
    int malloced;  // 1: var is storage owned by the entry (32 bytes and a terminator); 0: an engine global
    vaPtr* next;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern KVE_scripter baseScript;  // head of the game script list (holds no data)
extern KVE_scripter* scriptPtr;  // shared cursor over the game script list
extern macroScript baseMacro;    // head of the macro list (holds no data)
extern macroScript* macroPtr;    // shared cursor over the macro list

extern variable_list gScriptVars;   // the working register bank
extern variable_list gScriptVars2;  // save slot of push / pop
extern vaPtr gGameVariables;        // head of the game-wide variables (holds no data)
extern vaPtr* gVarPtr;              // shared cursor over the game-wide variables

// The two report channels, set by start-up.
using KVE_OutputFunc = void (*)(const char* text);
extern KVE_OutputFunc toDialog;
extern KVE_OutputFunc toConsole;

// The random sequence (32-bit words).
extern int32_t gRANROT_m_high;
extern int32_t gRANROT_m_low;

// The instruction table (137 entries and the terminating "NULL" entry) and
// its index by first character.
extern KVE_Instruction gAllInstructions[kInstructionCount + 1];
extern KVE_Instruction* sortedArrays[kInstructionBuckets];
extern int gScriptCommandArraySizes[kInstructionBuckets];

// Engine settings reachable from scripts as named variables.
extern int doMouseView;             // "doMouseView"
extern int doFog;                   // "doFog"
extern float gFogStart;             // "gFogStart"
extern float gFogEnd;               // "gFogEnd"
extern float gGameSpeedFactor;      // "gameSpeed"
extern float fps;                   // "fps"
extern unsigned long gTrigsDrawn;   // "poly"
extern int gDoInnerCollision;       // "gInnerColl"
extern int gDoCollisionSliding;     // "gCollSlide"

// ---------------------------------------------------------------------------
// Script records and loading
// ---------------------------------------------------------------------------

// Loads a script file (full path) into a new record appended to the game
// list. Null when the file is missing (silently) or too long (dialog message).
KVE_scripter* LoadScript(const char* fileName);
// A new, compiled record made from a text; not linked anywhere.
KVE_scripter* NewKVEScript(const char* contents);
// Attaches or refreshes the script file shortFile (relative to the game
// folder) on the selected object, or on the game when none is selected.
// A negative evMask keeps the record's event mask.
void KVESetScript(const char* shortFile, int evMask);
// Reads the rest of an open file into buffer (at most bufferSize-1 bytes),
// NUL-terminated. Returns the number of bytes stored.
size_t ReadWholeFile(FILE* fp, char* buffer, size_t bufferSize);
// The same, stopping after numChars characters; buffer holds numChars+1 bytes.
size_t ReadCharsFromFile(FILE* fp, char* buffer, int numChars);
// Reads a whole script file as the engine does (size limit, LF turned into
// CR) into text (kScriptContentsSize bytes). Returns 1 on success, 0 when
// the file cannot be opened, -1 when it is 9193 bytes or longer.
int ReadScriptFile(const char* path, char* text);
// Frees a record and its compiled code; the caller unlinks it first.
void DisposeScript(KVE_scripter* theScript);
// Disposes of every script of an object and leaves its list empty.
void RemoveHumanScripts(human_being* hum);
// Disposes of every game script and every macro and empties both lists
// (the world teardown uses these).
void DisposeAllGameScripts();
void DisposeAllMacros();

// ---------------------------------------------------------------------------
// Instruction table and command execution
// ---------------------------------------------------------------------------

void BuiltScriptCommandArrays();
KVE_Instruction* GetKVEInstruction(const char* cmdStr);
macroScript* GetMacro(const char* name);
// Runs one command word (instruction or macro); 1 when something ran.
int ExecuteKVECommand(const char* cmdStr, char* parms, char* buffer);
// Splits a line (shortened in place at its comment) into the command word
// (cmdStr holds kCommandWordSize bytes) and the parameter text without
// blanks outside quotes (parms holds kLineParmsSize bytes). Longer words and
// parameter texts are cut.
void MakeKVECommandOutOfLine(char* theLine, char* cmdStr, char* parms);
void OutputToDialog(const char* str);
void OutputToConsole(const char* str);

// ---------------------------------------------------------------------------
// Compiler and executor
// ---------------------------------------------------------------------------

void CompileScript(KVE_scripter* theScript);
void RemoveCompiledCodeFromScript(KVE_scripter* theScript);
int ExecuteKVECommandScript(KVE_scripter* theScript);
int ExecuteCompiledKVEScript(KVE_scripter* theScript);
int KVE_GetScriptConditionalResult(char dataType, int first, const char* operatorType, int second);
int RANROT_rand();
void RANROT_init(unsigned int seed);
int MyRandom();

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

vaPtr* GetVarEntry(const char* signature);
vaPtr* GetHumanVarEntry(human_being* hum, const char* signature);
int GetInt(const char* signature);
float GetFloat(const char* signature);
int GetBoolean(const char* signature);
char* GetString_KVE(const char* signature);
void SetInt(const char* signature, int value);
void SetFloat(const char* signature, float value);
void SetBoolean(const char* signature, int value);
void SetString_KVE(const char* signature, const char* str);
void InstallKVEVariablePointer(const char* signature, void* address, int malloced);
void InstallHumanVariablePointer(human_being* hum, const char* signature, void* address, int malloced);
// Frees an object's variables and leaves its list empty.
void RemoveHumanVariables(human_being* hum);
// Frees every game-wide variable and empties the list.
void EmptyGameVariables();
// Empties the game-wide variables and installs the nine engine variables.
void InstallEngineVariables();
// Expands backslash escapes in place; returns string.
char* InterpretEscapeSequences(char* string);

// ---------------------------------------------------------------------------
// Scheduling and events
// ---------------------------------------------------------------------------

void HandleGameScripts();
void HandleHumanScriptsForMask(long mask);
void ExecuteHumanScriptsForMask(human_being* hum, long mask);
// An object's scripts are going away with the object: a walk over that
// object's scripts that is still open stops without touching it again.
void KVE_NoteHumanScriptsRemoved(human_being* hum);

// ---------------------------------------------------------------------------
// Script checker
// ---------------------------------------------------------------------------

// Reports misplaced block words, unmatched block counts and unknown command
// words of a text to the console channel. Returns the number of ERROR
// messages sent.
int FindBugsInScript(const char* text);

// ---------------------------------------------------------------------------
// Engine internals shared by the compiler, the executors and the checker
// ---------------------------------------------------------------------------

// Cuts the next line out of text starting at *pos, the way the compiler
// reads a script: a line ends at a CR or LF (not stored), except that the
// text's last character closes the last line and is kept in it. Lines longer
// than lineSize-1 characters are cut (the rest up to the line end is
// skipped). Advances *pos behind the line; returns 0 when text is exhausted.
int KVE_NextScriptLine(const char* text, int length, int* pos, char* line, int lineSize);
// Decodes the parameter text of a compiled line once into its operand
// record (c->ops), from its kind and instruction.
void KVE_DecodeLine(KVE_comscrinstr* c);
// Resolves the block words of a compiled script into jumps when they nest
// well; sets theScript->blocksResolved.
void KVE_ResolveBlocks(KVE_scripter* theScript);
// Kind of a block word (kLineIf .. kLineEnd), or -1 for any other word.
int KVE_BlockWordKind(const char* word);
// Records whose compiled code or whole record goes away while they run are
// noticed by the running pass, which then stops without touching them.
void KVE_NoteScriptReleased(KVE_scripter* theScript, int wholeRecord);
// The file (signature) and line of the script line running now: the
// innermost running script that came from a file. Null when none runs.
const char* KVE_RunningScriptPlace(int* line);

// ---------------------------------------------------------------------------
// Operand helpers shared by the instruction handlers. Every operand form is
// parsed by one of these, so that a parsed form can later be cached.
// ---------------------------------------------------------------------------

// Element index of register n (1..16), or -1 when n lies outside the bank.
inline int KVE_RegIndex(int n) { return (n >= 1 && n <= kRegisterCount) ? n - 1 : -1; }
// Float to int, truncated toward zero; NaN gives 0, out-of-range values are
// clamped to the int range.
int KVE_FloatToInt(double value);
// Double to float; values beyond the float range become infinities.
inline float KVE_DoubleToFloat(double v) {
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}
// Reads one leading integer like "%d"; returns 1 when it matched.
int KVE_ScanInt(const char* parms, int* value);
// Reads "%d,%d" (1 or 2 fields matched, 0 for none).
int KVE_ScanTwoInts(const char* parms, int* a, int* b);
// Reads the quoted form `"name",n`: the text between the first pair of
// double quotes (cut to nameSize-1 characters) and the number behind the
// comma. Returns the number of fields matched (0, 1 or 2), as sscanf would.
int KVE_ScanQuotedName(const char* parms, char* name, size_t nameSize, int* n);
// The quoted text when parms begins with a double quote (up to the closing
// quote or the end), else the whole of parms; cut to size-1 characters.
void KVE_ScanNameOrText(const char* parms, char* out, size_t size);

// The register-source operand "n,x" where x is a literal or a letter and a
// register number ("f3", "i3", "b3", "s3").
struct KVE_RegisterSource {
    int dest;       // register number n as written
    char kind;      // 'f', 'i', 'b', 's', or 0 for a literal
    int reg;        // source register number as written (kinds f, i, b, s)
    double literal; // the literal (kind 0)
};
// Parses the form; floatLiteral selects "%d,%f" over "%d,%d" for literals;
// allowString admits the "s" letter. Returns 1 when every field was present,
// else 0 (the instruction then does nothing).
int KVE_ParseRegisterSource(const char* parms, int floatLiteral, int allowString, KVE_RegisterSource* out);
// The value of a parsed source, read from gScriptVars as a double (texts are
// read as decimal numbers, integer reading when asInteger). Returns 0 when the
// source register lies outside the bank.
int KVE_FetchRegisterSource(const KVE_RegisterSource& src, int asInteger, double* value);
// sets: reads "n,"text"" (returns 1: register n and the text with its
// escapes resolved, cut to textSize-1 characters) or "n,xm" (returns 2:
// registers n and m and the letter x of b, f, i, s); 0 when the line does
// nothing. Register numbers come back as element indices.
int KVE_ReadSetString(const char* parms, int* n, char* letter, int* m, char* text, size_t textSize);
// s(n) = the text form of register m of the kind letter (b, f, i, s).
void KVE_SetStringFrom(int n, char letter, int m);
// append: reads "a,b" (empty: 1,2); 0 when a register lies outside the bank.
int KVE_ReadAppend(const char* parms, int* a, int* b);
// s(a) = s(a) followed by s(b), cut to the register's size.
void KVE_AppendString(int a, int b);
// output: the quoted text without its quotes, escapes resolved (returns 1),
// or 0 when the line prints s1.
int KVE_ReadOutputText(const char* parms, char* text, size_t textSize);
// Appends " // " style result text to buffer when buffer is not null; the
// text is formatted like printf and cut to the result buffer size.
constexpr int kResultBufferSize = 1024;
void KVE_AppendResult(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------------------
// Instruction handlers: kveinstr_<word>(parms, buffer). parms is the line's
// parameter text; buffer, when not null, receives " // " and the result.
// ---------------------------------------------------------------------------

// Selection, naming and identity of objects
void kveinstr_get(char* parms, char* buffer);
// Whether a get line with this parameter text names the running object
// ("me"), and what such a line does: the running object becomes the
// current one (kveinstr_get without reading its text again).
bool KVE_GetNamesRunningObject(const char* parms);
void KVE_GetRunningObject();
void kveinstr_player(char* parms, char* buffer);
void kveinstr_getByID(char* parms, char* buffer);
void kveinstr_getID(char* parms, char* buffer);
void kveinstr_numobjects(char* parms, char* buffer);
void kveinstr_bone(char* parms, char* buffer);
void kveinstr_coll(char* parms, char* buffer);
void kveinstr_mark(char* parms, char* buffer);
void kveinstr_put(char* parms, char* buffer);
void kveinstr_getName(char* parms, char* buffer);
void kveinstr_getModel(char* parms, char* buffer);
void kveinstr_setName(char* parms, char* buffer);
void kveinstr_getTeam(char* parms, char* buffer);
void kveinstr_setTeam(char* parms, char* buffer);
void kveinstr_type(char* parms, char* buffer);
void kveinstr_def(char* parms, char* buffer);

// Variables, registers, arithmetic, math, clock, random numbers and events
void kveinstr_loadInt(char* parms, char* buffer);
void kveinstr_loadFloat(char* parms, char* buffer);
void kveinstr_loadBool(char* parms, char* buffer);
void kveinstr_loadString(char* parms, char* buffer);
void kveinstr_storeInt(char* parms, char* buffer);
void kveinstr_storeFloat(char* parms, char* buffer);
void kveinstr_storeBool(char* parms, char* buffer);
void kveinstr_storeString(char* parms, char* buffer);
void kveinstr_setInt(char* parms, char* buffer);
void kveinstr_setFloat(char* parms, char* buffer);
void kveinstr_setBool(char* parms, char* buffer);
void kveinstr_setString(char* parms, char* buffer);
void kveinstr_append(char* parms, char* buffer);
void kveinstr_addi(char* parms, char* buffer);
void kveinstr_multi(char* parms, char* buffer);
void kveinstr_addf(char* parms, char* buffer);
void kveinstr_multf(char* parms, char* buffer);
void kveinstr_reciproc(char* parms, char* buffer);
void kveinstr_sqrt(char* parms, char* buffer);
void kveinstr_sin(char* parms, char* buffer);
void kveinstr_cos(char* parms, char* buffer);
void kveinstr_tan(char* parms, char* buffer);
void kveinstr_asin(char* parms, char* buffer);
void kveinstr_acos(char* parms, char* buffer);
void kveinstr_atan(char* parms, char* buffer);
void kveinstr_randi(char* parms, char* buffer);
void kveinstr_time(char* parms, char* buffer);
void kveinstr_passed(char* parms, char* buffer);
void kveinstr_event(char* parms, char* buffer);
void kveinstr_push(char* parms, char* buffer);
void kveinstr_pop(char* parms, char* buffer);
void kveinstr_savekey(char* parms, char* buffer);

// Object creation and removal, levels and scripts
void kveinstr_make(char* parms, char* buffer);
void kveinstr_clone(char* parms, char* buffer);
void kveinstr_off(char* parms, char* buffer);
void kveinstr_boom(char* parms, char* buffer);
void kveinstr_level(char* parms, char* buffer);
void kveinstr_save(char* parms, char* buffer);
void kveinstr_mesh(char* parms, char* buffer);
void kveinstr_script(char* parms, char* buffer);
void kveinstr_deletescript(char* parms, char* buffer);
void kveinstr_quit(char* parms, char* buffer);
void kveinstr_loadPoses(char* parms, char* buffer);
void kveinstr_savePoses(char* parms, char* buffer);

// Movement, orientation, collision and geometry
void kveinstr_move(char* parms, char* buffer);
void kveinstr_go(char* parms, char* buffer);
void kveinstr_ghost(char* parms, char* buffer);
void kveinstr_fly(char* parms, char* buffer);
void kveinstr_spin(char* parms, char* buffer);
void kveinstr_axis(char* parms, char* buffer);
void kveinstr_setSpeed(char* parms, char* buffer);
void kveinstr_getSpeed(char* parms, char* buffer);
void kveinstr_size(char* parms, char* buffer);
void kveinstr_size3D(char* parms, char* buffer);
void kveinstr_egg(char* parms, char* buffer);
void kveinstr_dir(char* parms, char* buffer);
void kveinstr_dist(char* parms, char* buffer);
void kveinstr_dirToAngles(char* parms, char* buffer);
void kveinstr_bounce(char* parms, char* buffer);
void kveinstr_collnormal(char* parms, char* buffer);
void kveinstr_poke(char* parms, char* buffer);
void kveinstr_teampoke(char* parms, char* buffer);
void kveinstr_spherecoll(char* parms, char* buffer);
void kveinstr_intersect(char* parms, char* buffer);
void kveinstr_3Dto2D(char* parms, char* buffer);
void kveinstr_face(char* parms, char* buffer);
void kveinstr_vertex(char* parms, char* buffer);
void kveinstr_line(char* parms, char* buffer);

// Appearance, lights, camera and fog
void kveinstr_col(char* parms, char* buffer);
void kveinstr_alpha(char* parms, char* buffer);
void kveinstr_shininess(char* parms, char* buffer);
void kveinstr_smooth(char* parms, char* buffer);
void kveinstr_wire(char* parms, char* buffer);
void kveinstr_ambient(char* parms, char* buffer);
void kveinstr_diffuse(char* parms, char* buffer);
void kveinstr_specular(char* parms, char* buffer);
void kveinstr_emission(char* parms, char* buffer);
void kveinstr_tex(char* parms, char* buffer);
void kveinstr_hud(char* parms, char* buffer);
void kveinstr_lux(char* parms, char* buffer);
void kveinstr_light(char* parms, char* buffer);
void kveinstr_lighton(char* parms, char* buffer);
void kveinstr_attenuation(char* parms, char* buffer);
void kveinstr_spotlight(char* parms, char* buffer);
void kveinstr_rgb(char* parms, char* buffer);
void kveinstr_backcol(char* parms, char* buffer);
void kveinstr_fogcol(char* parms, char* buffer);
void kveinstr_fov(char* parms, char* buffer);
void kveinstr_ortho(char* parms, char* buffer);
void kveinstr_loadtex(char* parms, char* buffer);
void kveinstr_boxbones(char* parms, char* buffer);
void kveinstr_fullscreen(char* parms, char* buffer);

// Animation, poses and particles
void kveinstr_poseanim(char* parms, char* buffer);
void kveinstr_pushAnim(char* parms, char* buffer);
void kveinstr_straight(char* parms, char* buffer);
void kveinstr_setPose(char* parms, char* buffer);
void kveinstr_anim(char* parms, char* buffer);
void kveinstr_loadanim(char* parms, char* buffer);
void kveinstr_partinfo(char* parms, char* buffer);
void kveinstr_particles(char* parms, char* buffer);

// Text, input, sound, files and system
void kveinstr_output(char* parms, char* buffer);
void kveinstr_textbox(char* parms, char* buffer);
void kveinstr_textcol(char* parms, char* buffer);
void kveinstr_font(char* parms, char* buffer);
void kveinstr_buildfont(char* parms, char* buffer);
void kveinstr_readtext(char* parms, char* buffer);
void kveinstr_key(char* parms, char* buffer);
void kveinstr_click(char* parms, char* buffer);
void kveinstr_mouse(char* parms, char* buffer);
void kveinstr_sndload(char* parms, char* buffer);
void kveinstr_sndplay(char* parms, char* buffer);
void kveinstr_sndloop(char* parms, char* buffer);
void kveinstr_sndstop(char* parms, char* buffer);
void kveinstr_channel(char* parms, char* buffer);
void kveinstr_chanpos(char* parms, char* buffer);
void kveinstr_open(char* parms, char* buffer);
void kveinstr_close(char* parms, char* buffer);
void kveinstr_read(char* parms, char* buffer);
void kveinstr_write(char* parms, char* buffer);
void kveinstr_screensave(char* parms, char* buffer);
void kveinstr_beep(char* parms, char* buffer);
