program p;
type TC = class
  procedure Foo;
end;
function TC.Foo: Integer;
begin
end;
begin
end.
