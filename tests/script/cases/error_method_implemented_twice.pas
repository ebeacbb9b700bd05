program p;
type TC = class
  procedure Foo;
end;
procedure TC.Foo;
begin
end;
procedure TC.Foo;
begin
end;
begin
end.
