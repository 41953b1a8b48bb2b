// Form input checked by regular expressions: generated e-mail addresses, telephone numbers and
// postal codes, good and bad, each tested against the pattern of its kind.
var letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
var seed = 49734321;
function random(limit) {
    seed = (seed * 69069 + 1) % 4294967296;
    return Math.floor(seed / 4294967296 * limit);
}

function word(length) {
    var text = "";
    for (var i = 0; i < length; i++) text += letters.charAt(random(letters.length));
    return text;
}

function digits(count) {
    var text = "";
    for (var i = 0; i < count; i++) text += random(10);
    return text;
}

function makeEmail() {
    var text = word(1 + random(8)) + (random(3) == 0 ? "." + word(1 + random(5)) : "");
    switch (random(6)) {
        case 0: return text + "@" + word(3);               // no dot in the domain
        case 1: return text + "@@" + word(4) + ".com";      // two at signs
        default: return text + "@" + word(2 + random(6)) + "." + ["com", "org", "net", "co.uk"][random(4)];
    }
}

function makePhone() {
    switch (random(5)) {
        case 0: return "(" + digits(3) + ") " + digits(3) + "-" + digits(4);
        case 1: return digits(3) + "-" + digits(3) + "-" + digits(4);
        case 2: return "+1 " + digits(3) + " " + digits(3) + " " + digits(4);
        case 3: return digits(3) + "-" + digits(2) + "-" + digits(5);   // wrong grouping
        default: return digits(3) + word(1) + digits(7);                 // a letter inside
    }
}

function makeZip() {
    switch (random(4)) {
        case 0: return digits(5);
        case 1: return digits(5) + "-" + digits(4);
        case 2: return digits(4);                          // too short
        default: return digits(5) + " " + word(2);         // trailing text
    }
}

var emailPattern = /^[a-zA-Z0-9._-]+@([a-zA-Z0-9-]+\.)+[a-zA-Z]{2,4}$/;
var phonePattern = /^(\+1 )?(\(\d{3}\) |\d{3}[- ])\d{3}[- ]\d{4}$/;
var zipPattern = /^\d{5}(-\d{4})?$/;

var valid = [0, 0, 0], tested = 0, lengths = 0;
for (var i = 0; i < 8000; i++) {
    var email = makeEmail(), phone = makePhone(), zip = makeZip();
    if (emailPattern.test(email)) valid[0]++;
    if (phonePattern.test(phone)) valid[1]++;
    if (zipPattern.test(zip)) valid[2]++;
    tested += 3;
    lengths += email.length + phone.length + zip.length;
}
print(tested, valid.join(" "), lengths);
