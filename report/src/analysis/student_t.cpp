#include "analysis/student_t.hpp"

#include <boost/math/distributions/students_t.hpp>
#include <cstdio>
#include <stdexcept>

namespace kexbench::report {

std::string confidence_label() {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%g%%", kConfidenceLevel * 100);
    return buffer;
}

double student_t_quantile(double probability, double degrees_of_freedom) {
    if (!(probability > 0 && probability < 1) || !(degrees_of_freedom > 0))
        throw std::invalid_argument("student_t_quantile: probability or degrees out of range");
    // Boost.Math's quantile takes fractional degrees of freedom (as Welch's approximation gives)
    // and stays accurate where a hand-written incomplete beta loses digits.
    const boost::math::students_t distribution(degrees_of_freedom);
    return boost::math::quantile(distribution, probability);
}

double two_sided_critical_value(double degrees_of_freedom) {
    return student_t_quantile(1 - (1 - kConfidenceLevel) / 2, degrees_of_freedom);
}

}  // namespace kexbench::report
