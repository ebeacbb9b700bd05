program p;
var a, b: Integer;
    c: String;
    a: Integer;
begin
end.
