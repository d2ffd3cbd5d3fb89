#pragma once
// A command line's options as one table of rows (name, value, help, reader), for the programs
// written in plain C++ (ringlume-measure, ringlume-strobe): one reading of "--name value" and
// "--name=value", and one usage error.

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace cli {

struct UsageError
{
    std::string message;
};

template<class Parsed> struct Option
{
    const char *name;  // without the dashes
    const char *value; // the value's name, or null for a switch
    std::string help;
    // Takes the value into the options, or says why it cannot.
    std::function<std::optional<std::string>(Parsed &, const std::string &)> apply;
};

// Reads the option argv[i] names, "--name" or "--name=value", into `parsed`; a value not given
// after "=" is the next argument, and `i` then moves on to it.
template<class Parsed>
std::optional<UsageError> readOption(std::span<const Option<Parsed>> table, int argc,
                                     const char *const *argv, int &i, Parsed &parsed)
{
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    const std::string name =
        argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const Option<Parsed> *option = nullptr;
    for (const Option<Parsed> &row : table)
        if (name == row.name)
            option = &row;
    if (!option)
        return UsageError{"unknown option --" + name};
    std::string value;
    if (option->value) {
        if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        else
            return UsageError{"--" + name + " needs a value (" + option->value + ")"};
    } else if (equals != std::string::npos) {
        return UsageError{"--" + name + " takes no value"};
    }
    if (std::optional<std::string> error = option->apply(parsed, value))
        return UsageError{*error};
    return std::nullopt;
}

} // namespace cli
