// The operand forms of every instruction: one row per entry of the
// instruction table, naming the fields its parameter text takes. The same
// rows drive the operand checks of korvane-check and of the load-time
// diagnostics, and tell the compiler which lines it decodes once into an
// operand record, or which reads of the text it keeps with the line.
#pragma once

#include <string>
#include <vector>

#include "script/operand_fields.h"

// How the compiler decodes a line's parameter text once (operand_decode.h).
enum class KVE_OperandDecode : unsigned char {
    kNone,          // the handler reads the text itself
    kSetInt,        // seti n,x   (x: literal int or f/i/b/s register)
    kSetFloat,      // setf n,x   (x: literal float or f/i/b/s register)
    kAddInt,        // addi n,x   (x: literal int or f/i/b register)
    kMultInt,       // multi n,x
    kAddFloat,      // addf n,x   (x: literal float or f/i/b register)
    kMultFloat,     // multf n,x
    kSetBool,       // setb n,true|false
    kSetString,     // sets n,"text" / sets n,xm
    kAppend,        // append a,b
    kOutput,        // output "text"
};

// One instruction's operand forms.
//
// `forms` lists the accepted forms separated by "|"; an empty form means the
// parameter text may be empty (the instruction then reads fixed registers).
// Each form is a comma-separated list of fields, one letter each, "?" after
// a field marking it (and every field behind it) as optional:
//   r  register number 1..16
//   3  first of three float registers (1..14)
//   o  register number, or 0 / a negative number for "none"
//   i  whole number          f  number
//   x  whole number, or a register "f3", "i3", "b3"
//   y  whole number, or a register "f3", "i3", "b3", "s3"
//   X  number, or a register "f3", "i3", "b3"
//   Y  number, or a register "f3", "i3", "b3", "s3"
//   L  a register "b3", "f3", "i3" or "s3"
//   q  text in double quotes (the last field of a form takes the rest)
//   n  a name, quoted or not
//   t  the rest of the text, quoted or not
//   B  "true" or "false"
//   w  a word ("true" counts as true, anything else as false)
//   c  one letter
//   k  a key: a double quote and a character, "%" and a special key
//      number, or a character code 0..255
//   =word  exactly that word
//   *  anything (the rest of the text is not checked)
struct KVE_OperandForm {
    const char* name;  // the command word, as in the instruction table
    const char* forms;
    KVE_OperandDecode decode;
    // The reads the handler makes of the text, done once when a line is
    // compiled (operand_fields.h); a handler may make them in any order.
    KVE_Read reads[KVE_LineFields::kMaxReads];
};

// The row of instruction `index` of gAllInstructions (0..136), or null.
const KVE_OperandForm* KVE_OperandFormAt(int index);

// Checks the parameter text of one line of instruction `index` (as the
// compiler stores it: blanks outside quotes removed; a trailing line end is
// ignored). Returns the problems as short texts, such as "wrong number of
// fields (3, takes 2)", "register 17 outside 1..16", "a number where a name
// belongs" or "unknown key name 'x'"; nothing when the form is valid or the
// index names no instruction.
std::vector<std::string> KVE_CheckOperands(int index, const char* parms);

// The same, by command word; nothing for a word that is not an instruction.
std::vector<std::string> KVE_CheckOperandsOf(const char* word, const char* parms);
