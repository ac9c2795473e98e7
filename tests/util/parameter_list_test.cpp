// Which Parameter(s) texts PureBasic compiles in a prototype, and what is
// said of the others: the first problem, naming the parameter.
#include "util/parameter_list.hpp"

#include <gtest/gtest.h>

namespace {

// Blank text counts as a list without parameters, not as one holding an empty parameter. The comma
// inside the quoted default "a, b" must not split the list, and a keyword with "_" after it, as in
// data_ or select_, is an ordinary name.
TEST(ParameterList, ListsThePrototypeTakesAreAccepted) {
  for (const char* text : {
           "",
           "   ",
           "name.s,flags.l",
           "crc.i,*buf,len.l",
           "name.p-utf8, mode.P-ASCII",
           "x",
           "*point.Point, *any",
           "a.b,b.a,c.c,d.w,e.u,f.l,g.i,h.q,k.f,m.d,n.s",
           "count.l = 0, text.p-utf8 = \"a, b\", flags.l = #PB_Any, scale.d = -1.5, mask.i = $FF",
           "data_.l, select_",
           "_private, x2",
       })
    EXPECT_EQ(ParameterList::problem(text), std::nullopt) << text;
}

// Problems are met from left to right: "data.l,x y,*p.s" breaks a rule in each of its three
// parameters, yet only the keyword data is told. A trailing comma, as in "a.l,", does leave an
// empty parameter.
TEST(ParameterList, TheFirstProblemIsNamed) {
  // Keyword and duplicate messages quote the bare name, in the spelling of the parameter at fault
  // ("size" for "Size.l,size.i"); the others that quote a parameter give it whole, with its suffix
  // and default.
  const struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {"data.l,x y,*p.s", "\"data\" is a PureBasic keyword and cannot name a parameter."},
      {"n.l,x y", "\"x y\" is not a parameter: a name holds only letters, digits and _, and "
                  "does not begin with a digit."},
      {"2fast.l", "\"2fast.l\" is not a parameter: a name holds only letters, digits and _, "
                  "and does not begin with a digit."},
      {"a-b.l", "\"a-b.l\" is not a parameter: a name holds only letters, digits and _, and "
                "does not begin with a digit."},
      {"caf\xc3\xa9.l", "\"caf\xc3\xa9.l\" is not a parameter: a name holds only letters, "
                        "digits and _, and does not begin with a digit."},
      {"*p.s", "\"*p.s\": a pointer parameter takes no type suffix, only a structure's name "
               "(*p.Point)."},
      {"x.z", "\"x.z\": \"z\" is not a type of a parameter (b, a, c, w, u, l, i, q, f, d, s, or "
              "a pseudotype such as p-utf8)."},
      {"x.Point", "\"x.Point\": \"Point\" is not a type of a parameter (b, a, c, w, u, l, i, q, "
                  "f, d, s, or a pseudotype such as p-utf8)."},
      {"x.", "\"x.\": \"\" is not a type of a parameter (b, a, c, w, u, l, i, q, f, d, s, or a "
             "pseudotype such as p-utf8)."},
      {"a.l,,b.l", "The list holds an empty parameter."},
      {"a.l,", "The list holds an empty parameter."},
      {"Size.l,size.i", "\"size\" names two parameters (names are the same in any case)."},
      {"READ.l", "\"READ\" is a PureBasic keyword and cannot name a parameter."},
      {"n.l = x", "\"n.l = x\": \"x\" is not a default value (a number, a #constant or a "
                  "\"string\")."},
  };
  // The whole message is compared, so rewording one means changing this table. An accepted text
  // gives nullopt, which equals no message and fails here too.
  for (const auto& c : cases) EXPECT_EQ(ParameterList::problem(c.text), c.problem) << c.text;
}

}  // namespace
