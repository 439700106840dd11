/* The model language grammar. Each completed function's tree goes to the
   code generator as soon as its closing brace has been read; statements
   outside functions are checked and dropped. */

%require "3.8"
%define api.pure full
%define api.prefix {modelyy}
%define api.token.prefix {TK_}
%param {dorirav::ParseContext& context}

%code requires {
namespace dorirav {
class ParseContext;
struct SymbolEntry;
struct SyntaxNode;
}
}

%code top {
#include "compiler/parser.h"
/* The stack holds kParseStackSize entries; the generated parser reports
   exhaustion as soon as its last slot is filled, hence the extra slot. */
#define YYINITDEPTH (dorirav::kParseStackSize + 1)
#define YYMAXDEPTH (dorirav::kParseStackSize + 1)
}

%union {
    double number;
    dorirav::SymbolEntry* symbol;
    dorirav::SyntaxNode* node;
}

%code {
#include "compiler/compile_messages.h"
#include "compiler/parse_context.h"
#include "compiler/scanner.h"

int modelyylex(MODELYYSTYPE* value, dorirav::ParseContext& context);
void modelyyerror(dorirav::ParseContext& context, const char* message);

namespace tk = dorirav::token;
namespace nk = dorirav::node_kind;
}

%token <symbol> IDENTIFIER 257
%token <number> INTEGER_LITERAL 258 REAL_LITERAL 259
%token <number> BYTE_CONV 260 INTEGER_CONV 261 DOUBLE_CONV 262 CREATEMATRIX 263
%token <number> WHILE 264 IF 265 ELSE 266 RETURN 267 FUNCTION 268 SWITCH 269
%token <number> CASE 270 DEFAULT 271 AMPERSAND 272 MATRIXWIDTH 273 MATRIXHEIGHT 274
%token <number> REFRESHSCREEN 275 SINGLE_CONV 276 LN 277 LOG10 278 FOR 279
%token <number> INC 280 DEC 281 CURRENTHOUR 282 CURRENTDAY 283 CURRENTWEEK 284
%token <number> CURRENTFORTNIGHT 285 CURRENTMONTH 286 CURRENTYEAR 287
%token <number> INITIALISETEMPORAL 288 EXP 289 SIN 290 COS 291 TAN 292 ARCSIN 293
%token <number> ARCCOS 294 BYTE_PREC 295 INTEGER_PREC 296 SINGLE_PREC 297
%token <number> DOUBLE_PREC 298 ARCTAN 299 POWER 300 SQRT 301 PI 302
%token <number> TIMESTEPLENGTH 303 RAND 304 ODD 305 EVEN 306 DIV 307 MOD 308
%token <number> MIN 309 MAX 310 QUICKSORT 311 ASCENDING 312 DESCENDING 313
%token <number> ROW 314 COL 315 SHOWMESSAGE 316 SIMPLEXLP 317 MAXIMISE 318
%token <number> MINIMISE 319 GRIDSUM 320 GRIDDIFF 321 GRIDPROD 322 GRIDDIV 323
%token <number> TRANSPOSE 324 SLICEROW 325 SLICECOL 326 WHERETO 327
%token <number> NUMBEROFDAYSINMONTH 328 NUMBEROFDAYSINYEAR 329 DAYOFMONTH 330
%token <number> ROUND 331 TRUNC 332 IDENTITY 333 INITIALISEMATRIX 334
%token <number> MATRIXINVERSE 335 ABS 336 MEDIAN 337 MEAN 338 ZEROMEDIAN 339
%token <number> ZEROMEAN 340 ZEROVALUES 341 GE 342 LE 343 EQ 344 NE 345
%token <number> OR 346 AND 347 ERASE 348 NOERASE 349

%precedence LOWER_THAN_ELSE
%precedence ELSE
%left OR
%left AND
%left '<' '>' GE LE NE EQ
%left '+' '-'
%left '*' '/'
%precedence UNARY

%type <symbol> function_start function_header
%type <node> statement_list statement simple_statement assignment name_expression
%type <node> case_list expression argument_list for_part name_argument builtin_statement
%type <node> precision erase_option sort_order sort_direction sense
%type <number> unary_function binary_function grid_function constant_function

%%

program
    : %empty
    | program statement            { context.DropStatement(); }
    | program function_definition
    ;

function_definition
    : function_header '{' statement_list '}'  { context.FinishFunction(*$1, $3); }
    | function_header ';'                     { context.RejectHeaderWithoutBody(*$1); }
    ;

function_header
    : function_start '(' parameter_list ')'   { $$ = $1; }
    ;

function_start
    : FUNCTION IDENTIFIER                     { context.StartFunction(*$2); $$ = $2; }
    ;

parameter_list
    : %empty
    | IDENTIFIER                                  { context.ValueParameter(*$1); }
    | AMPERSAND IDENTIFIER                        { context.ReferenceParameter(*$2); }
    | parameter_list ',' IDENTIFIER               { context.ValueParameter(*$3); }
    | parameter_list ',' AMPERSAND IDENTIFIER     { context.ReferenceParameter(*$4); }
    ;

statement_list
    : statement                   { $$ = $1; }
    | statement_list statement    { $$ = context.Chain(nk::Sequence, $1, $2); }
    ;

statement
    : simple_statement                    { $$ = $1; }
    | '{' statement_list '}'              { $$ = $2; }
    | '{' '}'                             { $$ = nullptr; }
    | IF '(' expression ')' statement %prec LOWER_THAN_ELSE
                                          { $$ = context.Node(tk::If, $3, $5); }
    | IF '(' expression ')' statement ELSE statement
                                          { $$ = context.Node(tk::If, $3, $5, $7); }
    | WHILE '(' expression ')' statement  { $$ = context.Node(tk::While, $3, $5); }
    | FOR '(' for_part ';' expression ';' for_part ')' statement
                                          { $$ = context.Node(tk::For, $3, $5, $7, $9); }
    | SWITCH '(' expression ')' '{' case_list '}'
                                          { $$ = context.Node(tk::Switch, $3, $6); }
    | error ';'                           { $$ = nullptr; yyerrok; }
    | builtin_statement                   { $$ = $1; }
    ;

for_part
    : assignment    { $$ = $1; }
    | expression    { $$ = $1; }
    ;

simple_statement
    : RETURN expression ';'                   { $$ = context.Return($2); }
    | IDENTIFIER '(' argument_list ')'        { $$ = context.Call(*$1, $3); }
    | name_expression ';'                     { $$ = $1; }
    | assignment ';'                          { $$ = $1; }
    | ';'                                     { $$ = nullptr; }
    ;

assignment
    : IDENTIFIER '=' expression
        { $$ = context.Node(nk::Assignment, context.Name(*$1), $3); }
    | IDENTIFIER '[' expression ',' expression ']' '=' expression
        { $$ = context.Node(nk::Assignment, context.Node(nk::Element, context.Name(*$1), $3, $5), $8); }
    ;

name_expression
    : IDENTIFIER        { $$ = context.Name(*$1); }
    | IDENTIFIER INC    { $$ = context.Step(tk::Increment, *$1); }
    | IDENTIFIER DEC    { $$ = context.Step(tk::Decrement, *$1); }
    ;

case_list
    : CASE INTEGER_LITERAL ':' statement
        { $$ = context.Node(tk::Case, context.Literal($2, tk::IntegerLiteral), $4); }
    | CASE '-' INTEGER_LITERAL ':' statement
        { $$ = context.Node(tk::Case, context.Literal(-$3, tk::IntegerLiteral), $5); }
    | CASE INTEGER_LITERAL ':' statement case_list
        { $$ = context.Node(tk::Case, context.Literal($2, tk::IntegerLiteral), $4, $5); }
    | CASE '-' INTEGER_LITERAL ':' statement case_list
        { $$ = context.Node(tk::Case, context.Literal(-$3, tk::IntegerLiteral), $5, $6); }
    | DEFAULT ':' statement
        { $$ = context.Node(tk::Default, $3); }
    ;

expression
    : expression OR expression      { $$ = context.Node(tk::Or, $1, $3); }
    | expression AND expression     { $$ = context.Node(tk::And, $1, $3); }
    | expression '<' expression     { $$ = context.Node('<', $1, $3); }
    | expression '>' expression     { $$ = context.Node('>', $1, $3); }
    | expression GE expression      { $$ = context.Node(tk::GreaterEqual, $1, $3); }
    | expression LE expression      { $$ = context.Node(tk::LessEqual, $1, $3); }
    | expression NE expression      { $$ = context.Node(tk::NotEqual, $1, $3); }
    | expression EQ expression      { $$ = context.Node(tk::Equal, $1, $3); }
    | expression '+' expression     { $$ = context.Node('+', $1, $3); }
    | expression '-' expression     { $$ = context.Node('-', $1, $3); }
    | expression '*' expression     { $$ = context.Node('*', $1, $3); }
    | expression '/' expression     { $$ = context.Node('/', $1, $3); }
    | '!' expression %prec UNARY    { $$ = context.Node('!', $2); }
    | '-' expression %prec UNARY
        { $$ = context.Node('-', context.Literal(0, tk::IntegerLiteral), $2); }
    | '(' expression ')'            { $$ = $2; }
    | name_expression               { $$ = $1; }
    | IDENTIFIER '(' argument_list ')'
        { $$ = context.Call(*$1, $3); }
    | IDENTIFIER '[' expression ',' expression ']'
        { $$ = context.Node(nk::Element, context.Name(*$1), $3, $5); }
    | INTEGER_LITERAL               { $$ = context.Literal($1, tk::IntegerLiteral); }
    | REAL_LITERAL                  { $$ = context.Literal($1, tk::RealLiteral); }
    | unary_function '(' expression ')'
        { $$ = context.Node(static_cast<int>($1), $3); }
    | binary_function '(' expression ',' expression ')'
        { $$ = context.Node(static_cast<int>($1), $3, $5); }
    | grid_function '(' expression ',' expression ',' expression ')'
        { $$ = context.Node(static_cast<int>($1), $3, $5, $7); }
    | SIMPLEXLP '(' expression ',' expression ',' sense ',' name_argument ',' name_argument ')'
        { $$ = context.Node(tk::SimplexLP, $3, $5, $7, $9, $11); }
    | constant_function             { $$ = context.Node(static_cast<int>($1)); }
    ;

argument_list
    : %empty                            { $$ = nullptr; }
    | expression                        { $$ = $1; }
    | argument_list ',' expression      { $$ = context.Chain(nk::ArgumentList, $1, $3); }
    ;

unary_function
    : BYTE_CONV | INTEGER_CONV | SINGLE_CONV | DOUBLE_CONV | LN | LOG10 | EXP | SQRT
    | SIN | COS | TAN | ARCSIN | ARCCOS | ARCTAN | RAND | ODD | EVEN
    | MATRIXWIDTH | MATRIXHEIGHT | TRANSPOSE | MATRIXINVERSE | NUMBEROFDAYSINYEAR
    | ROUND | TRUNC | ABS | MEDIAN | MEAN
    ;

binary_function
    : POWER | DIV | MOD | MIN | MAX | SLICEROW | SLICECOL | NUMBEROFDAYSINMONTH
    | ZEROMEDIAN | ZEROMEAN | ZEROVALUES
    ;

grid_function
    : GRIDSUM | GRIDDIFF | GRIDPROD | GRIDDIV
    ;

constant_function
    : PI | TIMESTEPLENGTH | CURRENTYEAR | CURRENTMONTH | CURRENTFORTNIGHT | CURRENTWEEK
    | CURRENTDAY | CURRENTHOUR | DAYOFMONTH
    ;

builtin_statement
    : INITIALISEMATRIX '(' name_argument ',' precision ',' expression ')'
        { $$ = context.Node(tk::InitialiseMatrix, $3, $5, $7); }
    | IDENTITY '(' name_argument ',' expression ',' expression ')'
        { $$ = context.Node(tk::Identity, $3, $5, $7); }
    | WHERETO '(' name_argument ',' name_argument ',' expression ',' expression ',' name_argument ')'
        { $$ = context.Node(tk::WhereTo, $3, $5, $7, $9, $11); }
    | SHOWMESSAGE '(' expression ')'
        { $$ = context.Node(tk::ShowMessage, $3); }
    | QUICKSORT '(' name_argument ',' expression ',' sort_order ',' sort_direction ')'
        { $$ = context.Node(tk::QuickSort, $3, $5, $7, $9); }
    | CREATEMATRIX '(' name_argument ',' expression ',' expression ',' precision ',' erase_option ')'
        { $$ = context.Node(tk::CreateMatrix, $3, $5, $7, $9, $11); }
    | INITIALISETEMPORAL '(' name_argument ',' precision ',' erase_option ')'
        { $$ = context.Node(tk::InitialiseTemporal, $3, $5, $7); }
    | REFRESHSCREEN
        { $$ = context.Node(tk::RefreshScreen); }
    ;

name_argument
    : IDENTIFIER    { $$ = context.Name(*$1); }
    ;

precision
    : BYTE_PREC     { $$ = context.Node(tk::BytePrecision); }
    | INTEGER_PREC  { $$ = context.Node(tk::IntegerPrecision); }
    | SINGLE_PREC   { $$ = context.Node(tk::SinglePrecision); }
    | DOUBLE_PREC   { $$ = context.Node(tk::DoublePrecision); }
    ;

erase_option
    : ERASE         { $$ = context.Node(tk::Erase); }
    | NOERASE       { $$ = context.Node(tk::NoErase); }
    ;

sort_order
    : ASCENDING     { $$ = context.Node(tk::Ascending); }
    | DESCENDING    { $$ = context.Node(tk::Descending); }
    ;

sort_direction
    : ROW           { $$ = context.Node(tk::Row); }
    | COL           { $$ = context.Node(tk::Col); }
    ;

sense
    : MAXIMISE      { $$ = context.Node(tk::Maximise); }
    | MINIMISE      { $$ = context.Node(tk::Minimise); }
    ;

%%

int modelyylex(MODELYYSTYPE* value, dorirav::ParseContext& context) {
    dorirav::TokenValue token;
    const int kind = context.NextToken(token);
    if (kind == tk::Identifier) {
        value->symbol = token.symbol;
    } else {
        value->number = token.number;
    }
    return kind;
}

void modelyyerror(dorirav::ParseContext& context, const char* message) {
    context.ReportParserError(message);
}

namespace dorirav {

int ParseModel(Scanner& scanner, SymbolTable& symbols, CompileMessages& messages, FunctionSink& sink) {
    ParseContext context(scanner, symbols, messages, sink);
    try {
        return modelyyparse(context) == 0 ? 0 : 1;
    } catch (const ParseContext::TreeTooDeep&) {
        return 1;
    }
}

}  // namespace dorirav
