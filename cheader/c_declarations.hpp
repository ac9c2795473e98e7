// What reading a C header gives: the prototypes of the functions it declares
// (what it includes counts as declared), what a PureBasic include needs
// besides (the functions' declarations, the structures, enums,
// function-pointer types and constants they lead to), and how the reading
// went. Shared by the program and the header reader it runs, which describes
// the header here and nowhere through libclang. No toolkit here.
#pragma once

#include "cheader/type_table.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CDeclarations {

// One declared parameter: its name as written (empty when unnamed) and its
// type as a prototype sees it (an array or a function is a pointer).
struct Parameter {
  std::string name;
  TypeTable::CType type = TypeTable::CType::Unbindable;

  bool operator==(const Parameter&) const = default;
};

// One declared function, from its first declaration in the unit.
struct Prototype {
  std::vector<Parameter> parameters;
  TypeTable::CType result = TypeTable::CType::Unbindable;
  bool variadic = false;
  bool unprototyped = false;  // declared as `f()`: the parameters are not told
  // Clang marked the declaration or a type in it invalid (an error in the
  // header, such as a type name it does not know and reads as int): nothing
  // else is told, and the rest keeps its defaults.
  bool invalid = false;

  // False when no prototype can call it: variadic, without a parameter list,
  // or passing or returning a type outside the table.
  bool bindable() const;

  bool operator==(const Prototype&) const = default;
};

enum class Status {
  Read,        // parsed; `errors` tells how well
  Missing,     // no such file, or not a regular file that can be opened
  Empty,       // nothing but white space
  NotText,     // holds a NUL byte: a binary file
  Unparsed,    // libclang gave no unit at all
  NoLibclang,  // the header reader cannot load libclang
  NoReader,    // the header reader is not installed or cannot be started
  NoAnswer,    // the header reader ended without a whole answer
  OverLimits,  // the header reader needed more memory or time than it is given
  TooLong,     // the header reader's answer was longer than is taken
  Stopped,     // stopped on request before the answer was in
};

// A C type as a PureBasic include writes it, typedefs followed. Records,
// enums and callbacks are told by their place in the Declarations.
struct TypeUse {
  enum class Kind : std::uint8_t {
    Scalar,      // a type of the table: `scalar` (Text included)
    Pointer,     // any other data pointer; to records[index] (through any number
                 // of pointers) when `pointsToRecord`, told of a function's own
                 // parameters and result only
    Array,       // `count` elements of `element[0]`
    Record,      // a structure or union by value: records[index]
    Enum,        // enums[index], passed as its integer `scalar`
    Callback,    // a pointer to a function: callbacks[index]
    Unbindable,  // anything else (long double, __int128, vectors, ...); a
                 // member's `count` is its size in bytes
  };
  Kind kind = Kind::Unbindable;
  TypeTable::CType scalar = TypeTable::CType::Unbindable;
  std::uint32_t index = 0;
  bool pointsToRecord = false;
  std::uint64_t count = 0;
  std::vector<TypeUse> element;

  bool operator==(const TypeUse&) const = default;
};

// One member of a record, as clang lays it out.
struct Field {
  std::string name;  // empty for an anonymous structure or union member
  TypeUse type;
  std::uint64_t offsetBits = 0;
  int bitWidth = -1;  // a bit-field's width; -1 for any other member

  bool operator==(const Field&) const = default;
};

// A structure or union.
struct Record {
  // The typedef's name where one names it, else the tag; empty for an
  // anonymous one, which only a member of another record uses.
  std::string name;
  bool isUnion = false;
  bool complete = false;  // false: declared only, a handle never written
  std::uint64_t size = 0;   // bytes, as clang lays it out on this machine
  std::uint64_t align = 0;  // bytes
  std::vector<Field> fields;

  bool operator==(const Record&) const = default;
};

struct Enumerator {
  std::string name;
  std::int64_t value = 0;  // the value's 64 bits (an unsigned one above 2^63-1 too)

  bool operator==(const Enumerator&) const = default;
};

struct Enum {
  std::string name;  // the typedef's or the tag; empty for an anonymous one
  TypeTable::CType integer = TypeTable::CType::Int;
  std::vector<Enumerator> values;

  bool operator==(const Enum&) const = default;
};

// A function-pointer type, as a PrototypeC writes it.
struct Callback {
  std::string name;  // the typedef's; empty for one written in place
  TypeUse result;
  std::vector<std::pair<std::string, TypeUse>> parameters;  // name as written, type
  bool variadic = false;

  bool operator==(const Callback&) const = default;
};

// An object-like macro of the library's own headers, as the compiler
// evaluates it.
struct Constant {
  enum class Kind : std::uint8_t { Integer, Real, Text };
  std::string name;
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;  // the value's 64 bits
  bool isUnsigned = false;   // `integer` read as unsigned
  double real = 0;
  std::string text;  // the string literal's bytes, escapes resolved

  bool operator==(const Constant&) const = default;
};

// What the include needs of one declared function beyond its prototype.
struct Function {
  // As clang prints it: "uLong crc32(uLong crc, const Bytef *buf, uInt len)".
  std::string declaration;
  TypeUse result;
  std::vector<TypeUse> parameters;

  bool operator==(const Function&) const = default;
};

// Everything of one header that an include may write.
struct Declarations {
  std::string header;  // the header's absolute path
  std::vector<Record> records;
  std::vector<Enum> enums;
  std::vector<Callback> callbacks;
  std::vector<Constant> constants;
  // The wanted functions by name, as Reading::functions.
  std::unordered_map<std::string, Function> functions;

  bool operator==(const Declarations&) const = default;
};

struct Reading {
  Status status = Status::Unparsed;
  int errors = 0;  // diagnostics of severity error or fatal, all of them
  // The declared functions by name (only the wanted ones, where a caller
  // names them).
  std::unordered_map<std::string, Prototype> functions;
  // What the include needs of them besides.
  Declarations declarations;
};

}  // namespace CDeclarations
