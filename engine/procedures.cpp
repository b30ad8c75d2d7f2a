#include "engine/procedures.h"

#include "engine/errors.h"
#include "values/evaluator.h"

namespace zub {

// FIXME: procedures, functions and libraries are the next piece of work;
// until then no procedure or function can be found.

Value call_function(uint8_t const*& p)
{
    raise(Error::NoSuchFnProc);
}

void call_procedure(uint8_t const*& p, uint8_t const* return_to)
{
    raise(Error::NoSuchFnProc);
}

Value exec_function_result(uint8_t const*& p, uint32_t fn_frame)
{
    raise(Error::NotInFunction);
}

void exec_endproc(uint8_t const*& p)
{
    raise(Error::NotInProcedure);
}

void exec_local(uint8_t const*& p)
{
    raise(Error::NotInFnOrProc);
}

void exec_install(uint8_t const*& p)
{
    raise(Error::FileNotFound);
}

}
