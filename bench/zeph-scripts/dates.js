// Date arithmetic: construction from fields, getters in local time and UTC, setters that carry
// across months and years, and Date.UTC.
var sum = 0;
for (var i = 0; i < 40000; i++) {
    var d = new Date(1990 + i % 60, i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 1000);
    sum += d.getFullYear() + d.getMonth() + d.getDate() + d.getDay() + d.getHours() + d.getMinutes();
    sum += d.getUTCDate() + d.getUTCHours() + d.getMilliseconds();
    d.setMonth(d.getMonth() + 13);
    d.setDate(d.getDate() + 40);
    sum += d.getFullYear() + d.getMonth() + d.getDate();
    sum += (Date.UTC(2000 + i % 30, i % 12, 15) / 86400000) % 1000;
    sum += new Date(d.getTime() + 86400000 * (i % 500)).getUTCDay();
}
print(sum);
