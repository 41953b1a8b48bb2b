// Dates formatted by a format string, each letter one field: once by a formatter that switches
// on the letter, once by one that looks the letter up in a table of functions. Both build the
// text piece by piece from the Date getters.
var dayNames = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
var monthNames = ["January", "February", "March", "April", "May", "June", "July", "August",
                  "September", "October", "November", "December"];
var monthDays = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function pad(n, width) {
    var text = "" + n;
    while (text.length < width) text = "0" + text;
    return text;
}

function isLeapYear(year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

function dayOfYear(date) {
    var day = date.getDate() - 1;
    for (var m = 0; m < date.getMonth(); m++) day += monthDays[m];
    if (date.getMonth() > 1 && isLeapYear(date.getFullYear())) day++;
    return day;
}

function ordinalSuffix(day) {
    if (day % 10 == 1 && day != 11) return "st";
    if (day % 10 == 2 && day != 12) return "nd";
    if (day % 10 == 3 && day != 13) return "rd";
    return "th";
}

function timezoneText(date) {
    var offset = -date.getTimezoneOffset();
    return (offset < 0 ? "-" : "+") + pad(Math.floor(Math.abs(offset) / 60), 2) + pad(Math.abs(offset) % 60, 2);
}

function formatBySwitch(date, format) {
    var out = "";
    for (var i = 0; i < format.length; i++) {
        var c = format.charAt(i);
        switch (c) {
            case "d": out += pad(date.getDate(), 2); break;
            case "D": out += dayNames[date.getDay()].substring(0, 3); break;
            case "j": out += date.getDate(); break;
            case "l": out += dayNames[date.getDay()]; break;
            case "S": out += ordinalSuffix(date.getDate()); break;
            case "w": out += date.getDay(); break;
            case "z": out += dayOfYear(date); break;
            case "F": out += monthNames[date.getMonth()]; break;
            case "m": out += pad(date.getMonth() + 1, 2); break;
            case "M": out += monthNames[date.getMonth()].substring(0, 3); break;
            case "n": out += date.getMonth() + 1; break;
            case "t": out += date.getMonth() == 1 && isLeapYear(date.getFullYear()) ? 29 : monthDays[date.getMonth()]; break;
            case "L": out += isLeapYear(date.getFullYear()) ? 1 : 0; break;
            case "Y": out += date.getFullYear(); break;
            case "y": out += ("" + date.getFullYear()).substring(2, 4); break;
            case "a": out += date.getHours() < 12 ? "am" : "pm"; break;
            case "A": out += date.getHours() < 12 ? "AM" : "PM"; break;
            case "g": out += date.getHours() % 12 || 12; break;
            case "G": out += date.getHours(); break;
            case "h": out += pad(date.getHours() % 12 || 12, 2); break;
            case "H": out += pad(date.getHours(), 2); break;
            case "i": out += pad(date.getMinutes(), 2); break;
            case "s": out += pad(date.getSeconds(), 2); break;
            case "O": out += timezoneText(date); break;
            case "U": out += Math.floor(date.getTime() / 1000); break;
            case "\\": out += format.charAt(++i); break;
            default: out += c;
        }
    }
    return out;
}

var fields = {
    d: function (date) { return pad(date.getDate(), 2); },
    D: function (date) { return dayNames[date.getDay()].substring(0, 3); },
    j: function (date) { return date.getDate(); },
    l: function (date) { return dayNames[date.getDay()]; },
    S: function (date) { return ordinalSuffix(date.getDate()); },
    w: function (date) { return date.getDay(); },
    z: function (date) { return dayOfYear(date); },
    F: function (date) { return monthNames[date.getMonth()]; },
    m: function (date) { return pad(date.getMonth() + 1, 2); },
    M: function (date) { return monthNames[date.getMonth()].substring(0, 3); },
    n: function (date) { return date.getMonth() + 1; },
    t: function (date) { return date.getMonth() == 1 && isLeapYear(date.getFullYear()) ? 29 : monthDays[date.getMonth()]; },
    L: function (date) { return isLeapYear(date.getFullYear()) ? 1 : 0; },
    Y: function (date) { return date.getFullYear(); },
    y: function (date) { return ("" + date.getFullYear()).substring(2, 4); },
    a: function (date) { return date.getHours() < 12 ? "am" : "pm"; },
    A: function (date) { return date.getHours() < 12 ? "AM" : "PM"; },
    g: function (date) { return date.getHours() % 12 || 12; },
    G: function (date) { return date.getHours(); },
    h: function (date) { return pad(date.getHours() % 12 || 12, 2); },
    H: function (date) { return pad(date.getHours(), 2); },
    i: function (date) { return pad(date.getMinutes(), 2); },
    s: function (date) { return pad(date.getSeconds(), 2); },
    O: function (date) { return timezoneText(date); },
    U: function (date) { return Math.floor(date.getTime() / 1000); }
};

function formatByTable(date, format) {
    var parts = [];
    for (var i = 0; i < format.length; i++) {
        var c = format.charAt(i);
        if (c == "\\") parts.push(format.charAt(++i));
        else if (fields.hasOwnProperty(c)) parts.push(fields[c](date));
        else parts.push(c);
    }
    return parts.join("");
}

var formats = ["D, d M Y H:i:s O", "l jS \\of F Y h:i:s A", "Y-m-d\\TH:i:sO", "z w L t n/j/y g:i a U"];
var date = new Date(2007, 0, 1, 8, 30, 0);
var length = 0, hash = 0, samples = [];
for (var i = 0; i < 2500; i++) {
    for (var f = 0; f < formats.length; f++) {
        var a = formatBySwitch(date, formats[f]);
        var b = formatByTable(date, formats[f]);
        if (a != b) samples.push("mismatch " + a + " / " + b);
        length += a.length;
        hash = (hash * 31 + a.charCodeAt(a.length - 1) + b.charCodeAt(3)) % 1000003;
        if (i % 1000 == 0) samples.push(a);
    }
    date.setTime(date.getTime() + 3.7 * 86400000 + 12345678);
}
print(samples.join("\n"));
print(length, hash);
